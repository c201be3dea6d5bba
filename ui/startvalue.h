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
    enum class Read {
        NoText, // nothing to take: wait on
        Took,   // the start value: the wait is over
        Failed, // text announced and not delivered: the wait is over, and the caller says so
    };

    // Starts waiting now; read is called for each clipboard change that may hold text, one at a
    // time. The watch ends itself once a read took a text or failed, and when parent, the window,
    // is hidden: a program on its way out reads nothing. waitForText: the platform tells a change
    // without text apart before any read (not X11, where only the bounded read may look).
    LateStartValue(QObject* parent, std::function<Read()> read, int waitMs, bool waitForText = true);

    // The user changed the value: a text that arrives later must not replace it.
    void userChangedValue()
    {
        if (!FReading)
            end();
    }
    bool waiting() const { return FWaiting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clipboardChanged(QClipboard::Mode mode);
    void end();

    std::function<Read()> FRead;
    bool FWaitForText;
    bool FWaiting = true;
    bool FReading = false; // the value changes because of our own read
    bool FEndAfterRead = false;
};

} // namespace orlet
