#include "ui/startvalue.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace orlet {

LateStartValue::LateStartValue(QObject* parent, std::function<void()> read, int waitMs)
    : QObject(parent),
      read_(std::move(read))
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &LateStartValue::clipboardChanged);
    if (parent)
        parent->installEventFilter(this);
    QTimer::singleShot(waitMs, this, &LateStartValue::end);
}

bool LateStartValue::ClipboardComesWithFocus()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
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
    if (!waiting_ || mode != QClipboard::Clipboard)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Our own Copy is no news; neither is a clipboard without text.
    if (clipboard->ownsClipboard())
        return;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText())
        return;
    end();
    read_();
}

void LateStartValue::end()
{
    if (!waiting_)
        return;
    waiting_ = false;
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (parent())
        parent()->removeEventFilter(this);
    deleteLater();
}

} // namespace orlet
