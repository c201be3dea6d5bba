#pragma once

namespace orlet {

// The desktop the program runs on, worked out once at start from the running application: what
// its window and clipboard can do there. Everything else asks this instead of Qt's platform name,
// so a test can hand the form any desktop.
class Session {
public:
    enum class Kind {
        Offscreen,     // no display: tests, and platforms we know nothing of
        X11,           // a bare X server: SHAPE cuts the window, any client reads the clipboard at once
        X11Composited, // an X server with a compositing manager: the window is translucent instead
        Xwayland,      // an X server run by a Wayland compositor: clipboard only with the focus
        Wayland,
    };

    Session() = default;
    explicit Session(Kind kind)
        : FKind(kind)
    {
    }

    // Looks at the running QGuiApplication; the first call decides, later calls return the same.
    static const Session& current();
    // For tests: the session current() returns from here on.
    static void replace(const Session& session);

    Kind kind() const { return FKind; }
    bool onX11() const
    {
        return FKind == Kind::X11 || FKind == Kind::X11Composited || FKind == Kind::Xwayland;
    }
    bool onWayland() const { return FKind == Kind::Wayland; }
    bool onXwayland() const { return FKind == Kind::Xwayland; }
    // Where a compositor draws the screen, alpha shows the desktop through; on a bare X server
    // only SHAPE does.
    bool compositorDrawsScreen() const
    {
        return FKind == Kind::X11Composited || FKind == Kind::Xwayland || FKind == Kind::Wayland;
    }
    // A program is handed the desktop's clipboard only when its window gets the keyboard focus.
    bool clipboardComesWithFocus() const { return FKind == Kind::Xwayland || FKind == Kind::Wayland; }

private:
    static Session detect();

    Kind FKind = Kind::Offscreen;
};

} // namespace orlet
