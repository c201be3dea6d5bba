// Holds the X clipboard after the program that wrote it has ended, as command-line clipboard tools
// do: reads the text from standard input, takes the CLIPBOARD selection, says "k" on standard
// output once it owns it (or "m" when a clipboard manager runs and will take the text over), then
// serves the text until another program takes the clipboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void say(char c)
{
    ssize_t ignored = write(STDOUT_FILENO, &c, 1);
    (void)ignored;
    close(STDOUT_FILENO);
}

// A server timestamp: ownership taken with CurrentTime is not reliable against later owners.
Time serverTime(Display* display, Window window)
{
    Atom property = XInternAtom(display, "_ORLET_TIMESTAMP", False);
    XSelectInput(display, window, PropertyChangeMask);
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    do {
        XWindowEvent(display, window, PropertyChangeMask, &event);
    } while (event.xproperty.atom != property);
    return event.xproperty.time;
}

// A requestor that vanishes mid-answer must not end the keeper.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

int main()
{
    // Descriptors inherited from the program that started us would keep its pipes open.
    close_range(3, ~0U, 0);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(STDIN_FILENO);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        say('e');
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    if (XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD_MANAGER", False)) != None) {
        say('m');
        return 0;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Time time = serverTime(display, window);
    XSetSelectionOwner(display, clipboard, window, time);
    if (XGetSelectionOwner(display, clipboard) != window) {
        say('e');
        return 1;
    }
    say('k');

    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom timestamp = XInternAtom(display, "TIMESTAMP", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom textAtom = XInternAtom(display, "TEXT", False);
    const Atom plain = XInternAtom(display, "text/plain", False);
    const Atom plainUtf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
    const Atom offered[] = {targets, timestamp, utf8, XA_STRING, textAtom, plain, plainUtf8};

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear)
            break;
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Obsolete clients pass no property: answer in the target's name.
        reply.property = request.property != None ? request.property : request.target;
        if (request.selection != clipboard || (request.time != CurrentTime && request.time < time)) {
            reply.property = None;
        } else if (request.target == targets) {
            XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered),
                            static_cast<int>(sizeof offered / sizeof offered[0]));
        } else if (request.target == timestamp) {
            long value = static_cast<long>(time);
            XChangeProperty(display, request.requestor, reply.property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        } else if (request.target == utf8 || request.target == XA_STRING || request.target == textAtom
                   || request.target == plain || request.target == plainUtf8) {
            // The text is plain ASCII digits, the same bytes in every one of these encodings.
            Atom type = request.target == textAtom ? XA_STRING : request.target;
            XChangeProperty(display, request.requestor, reply.property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
    XCloseDisplay(display);
    return 0;
}
