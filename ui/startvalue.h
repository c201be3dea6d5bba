#pragma once
#include <QClipboard>
#include <QObject>

#include <functional>

namespace orlet {

// Where the clipboard reaches a window only with the keyboard focus, the read at start-up finds
// nothing: the text comes once the window is shown. This takes the first text that arrives within
// a few seconds of the show as the start value, once, unless the user has changed the value first.
class LateStartValue : public QObject {
    Q_OBJECT
public:
    // Starts waiting now; read is called for each clipboard change that may hold text, and says
    // whether it took one: once it has, the watch ends itself. It ends too when parent, the window,
    // is hidden: a program on its way out reads nothing.
    LateStartValue(QObject* parent, std::function<bool()> read, int waitMs);

    // The platform gives a window the clipboard only with the focus.
    static bool ClipboardComesWithFocus();
    // The X server is a compositor's (Xwayland).
    static bool OnXwayland();

    // The user changed the value: a text that arrives later must not replace it.
    void userChangedValue()
    {
        if (!reading_)
            end();
    }
    bool waiting() const { return waiting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clipboardChanged(QClipboard::Mode mode);
    void end();

    std::function<bool()> read_;
    bool waiting_ = true;
    bool reading_ = false; // the value changes because of our own read
};

} // namespace orlet
