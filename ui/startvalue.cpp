#include "ui/startvalue.h"

#include "platform/clipboardreader.h"
#include "platform/session.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace orlet {

LateStartValue::LateStartValue(QObject* parent, std::function<Read()> read, int waitMs, bool waitForText)
    : QObject(parent),
      FRead(std::move(read)),
      FWaitForText(waitForText)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &LateStartValue::clipboardChanged);
    if (parent)
        parent->installEventFilter(this);
    QTimer::singleShot(waitMs, this, &LateStartValue::end);
}

bool LateStartValue::eventFilter(QObject* watched, QEvent* event)
{
    // At Exit the clipboard changes hands (a process that keeps it takes it over): not a start value.
    if (watched == parent() && event->type() == QEvent::Hide)
        end();
    return QObject::eventFilter(watched, event);
}

void LateStartValue::clipboardChanged(QClipboard::Mode mode)
{
    // One read at a time: a change that arrives while one runs is not read again.
    if (!FWaiting || FReading || mode != QClipboard::Clipboard)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Our own Copy is no news; neither is a clipboard without text.
    if (clipboard->ownsClipboard())
        return;
    if (FWaitForText && !ClipboardHasText(Session::current(), QClipboard::Clipboard))
        return;
    FReading = true;
    const Read outcome = FRead();
    FReading = false;
    if (outcome != Read::NoText || FEndAfterRead)
        end();
}

void LateStartValue::end()
{
    // The read under way comes back to this object: it ends once that read is over.
    if (FReading) {
        FEndAfterRead = true;
        return;
    }
    if (!FWaiting)
        return;
    FWaiting = false;
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (parent())
        parent()->removeEventFilter(this);
    deleteLater();
}

} // namespace orlet
