// Waits for the first top-level window to be mapped on the display and prints the
// CLOCK_MONOTONIC time of that moment in nanoseconds. Prints "ready" once it listens, so
// that the program under test is started only after.
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>

int main(int argc, char** argv)
{
    const int timeoutMs = argc > 1 ? std::atoi(argv[1]) : 10000;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mapwatch: cannot open the display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    pollfd fd {ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // Popups and tooltips are override-redirect; the window we time is not.
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                timespec now;
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld 0x%lx\n", now.tv_sec * 1000000000LL + now.tv_nsec, event.xmap.window);
                return 0;
            }
        }
        if (poll(&fd, 1, timeoutMs) <= 0) {
            std::fprintf(stderr, "mapwatch: no window was mapped\n");
            return 1;
        }
    }
}
