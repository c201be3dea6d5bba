// Preloaded into the program by the end-to-end tests: its first Wayland connection (Qt's) never
// finishes closing, as when one of Qt's reader threads is left waiting on it. Later connections
// (the program's own readers) close as usual, and programs it starts (its keeper) do not inherit
// this; programs that start it (setpriv) make no connection and pass it on.
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

struct wl_display;

namespace {

wl_display* First = nullptr;

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" wl_display* wl_display_connect(const char* name)
{
    static const auto next = Next<wl_display* (*)(const char*)>("wl_display_connect");
    wl_display* display = next(name);
    if (!First) {
        First = display;
        unsetenv("LD_PRELOAD");
    }
    return display;
}

extern "C" void wl_display_disconnect(wl_display* display)
{
    static const auto next = Next<void (*)(wl_display*)>("wl_display_disconnect");
    if (display && display == First) {
        for (;;)
            pause();
    }
    next(display);
}
