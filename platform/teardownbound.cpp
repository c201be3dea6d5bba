#include "platform/teardownbound.h"

#include "platform/session.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orlet {
namespace {

// Qt's Wayland connection closes in a few milliseconds, after the click thread's 200 ms at most.
// But one of its reader threads, ended at the wrong moment, can leave the other waiting on the
// connection for good, and the teardown with it.
constexpr auto WaylandTeardownBound = std::chrono::seconds(1);

} // namespace

void BoundTeardown(const Session& session)
{
    // On X11 Qt may still hand the clipboard to a clipboard manager while it shuts down (when our
    // keeper failed); that has a bound of Qt's own and must not be cut short.
    if (!session.onWayland())
        return;
    std::thread([] {
        std::this_thread::sleep_for(WaylandTeardownBound);
        // Nothing is left to save: the hand-over ended before the run loop did.
        std::_Exit(0);
    }).detach();
}

} // namespace orlet
