/*
 * Sorts the desktop into a Session kind by Qt's platform name and, under xcb, by asking the X
 * server, and keeps the answer in one process-wide optional. The first current() fills it unless
 * replace() already has; from then on only replace() changes it.
 */
#include "platform/session.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <algorithm>
#include <optional>
#include <string>

namespace orlet {
namespace {

std::optional<Session>& Current()
{
    static std::optional<Session> current;
    return current;
}

bool CompositingManagerRuns()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // The selection's name ends in the screen number, _NET_WM_CM_S0 for screen 0; having an owner
    // at all is what counts.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return selection != None && XGetSelectionOwner(display, selection) != None;
}

bool XServerIsXwayland()
{
    // Xwayland 23 and later announce themselves with an extension of their own.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (Display* display = x11 ? x11->display() : nullptr) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error))
            return true;
    }
    // Older ones name their outputs XWAYLAND0, XWAYLAND1...; Qt names its screens after them.
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [](const QScreen* screen) {
        return screen->name().startsWith(QLatin1String("XWAYLAND"));
    });
}

} // namespace

Session Session::detect()
{
    // Without an application the answer is Offscreen, and current() would keep it, so the
    // QGuiApplication must exist before the first call.
    if (!qGuiApp)
        return Session();
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return Session(Kind::Wayland);
    if (platform != QLatin1String("xcb"))
        return Session();
    // Tested before the compositing manager, so Xwayland is reported whether or not that selection
    // has an owner.
    if (XServerIsXwayland())
        return Session(Kind::Xwayland);
    return Session(CompositingManagerRuns() ? Kind::X11Composited : Kind::X11);
}

const Session& Session::current()
{
    std::optional<Session>& current = Current();
    if (!current)
        current = detect();
    return *current;
}

void Session::replace(const Session& session) { Current() = session; }

} // namespace orlet
