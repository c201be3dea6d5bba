#include "platform/x11keeper.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <vector>

namespace orlet {

namespace {

// A server timestamp: ownership taken with CurrentTime is not reliable against later owners.
Time ServerTime(Display* display, Window window)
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

// The text in Latin-1, or nothing when it holds a character beyond U+00FF or is not valid UTF-8.
std::optional<std::string> latin1Of(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()
                   && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out.push_back(
                static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

void send(Display* display, Window requestor, Atom property, Atom type, const std::string& bytes)
{
    XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// A requestor that vanishes mid-answer must not end the keeper.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Xlib's own handler would exit with 1, the code that means "never owned it".
int displayLost(Display*) { std::_Exit(3); }

} // namespace

int KeepX11Clipboard(const std::string& text, int readyFd)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    XSetErrorHandler(IgnoreErrors);
    XSetIOErrorHandler(displayLost);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Time time = ServerTime(display, window);
    XSetSelectionOwner(display, clipboard, window, time);
    if (XGetSelectionOwner(display, clipboard) != window) {
        XCloseDisplay(display);
        return 1;
    }
    const char ready = 'k';
    ssize_t ignored = write(readyFd, &ready, 1);
    (void)ignored;
    close(readyFd);

    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom timestamp = XInternAtom(display, "TIMESTAMP", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom textAtom = XInternAtom(display, "TEXT", False);
    const Atom plain = XInternAtom(display, "text/plain", False);
    const Atom plainUtf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
    const std::optional<std::string> latin1 = latin1Of(text);
    // STRING only where the text has a Latin-1 form; the rest carry UTF-8.
    std::vector<Atom> offered {targets, timestamp, utf8, plainUtf8, plain, textAtom};
    if (latin1)
        offered.push_back(XA_STRING);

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
        // A request stamped before we owned the selection was meant for an earlier owner.
        if (request.selection != clipboard || (request.time != CurrentTime && request.time < time)) {
            reply.property = None;
        } else if (request.target == targets) {
            XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered.data()),
                            static_cast<int>(offered.size()));
        } else if (request.target == timestamp) {
            long value = static_cast<long>(time);
            XChangeProperty(display, request.requestor, reply.property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&value), 1);
        } else if (request.target == utf8 || request.target == plainUtf8 || request.target == plain) {
            send(display, request.requestor, reply.property, request.target, text);
        } else if ((request.target == XA_STRING || request.target == textAtom) && latin1) {
            // STRING is Latin-1; TEXT may be answered in any encoding, and names the one it uses.
            send(display, request.requestor, reply.property, XA_STRING, *latin1);
        } else if (request.target == textAtom) {
            send(display, request.requestor, reply.property, utf8, text);
        } else {
            reply.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
    XCloseDisplay(display);
    return 0;
}

} // namespace orlet
