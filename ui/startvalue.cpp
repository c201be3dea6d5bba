#include "ui/startvalue.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace orlet {

LateStartValue::LateStartValue(QObject* parent, std::function<bool()> read, int waitMs)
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
    static const bool withFocus = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform.startsWith(QLatin1String("wayland")))
            return true;
        // An X server run by a compositor lends its X clients the desktop's clipboard only while
        // one of their windows has the focus.
        return platform == QLatin1String("xcb") && OnXwayland();
    }();
    return withFocus;
}

bool LateStartValue::OnXwayland()
{
    static const bool xwayland = [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        // Xwayland names its outputs XWAYLAND0, XWAYLAND1...; Qt names its screens after them.
        const QList<QScreen*> screens = QGuiApplication::screens();
        return std::any_of(screens.cbegin(), screens.cend(), [](const QScreen* screen) {
            return screen->name().startsWith(QLatin1String("XWAYLAND"));
        });
    }();
    return xwayland;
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
    // On X11 Qt's own look at another owner's formats can wait 5 s: the read, bounded, decides.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        const QMimeData* data = clipboard->mimeData();
        if (!data || !data->hasText())
            return;
    }
    reading_ = true;
    const bool took = read_();
    reading_ = false;
    if (took)
        end();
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
