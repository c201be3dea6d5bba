#include "platform/focusclipboard.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPointer>
#include <qpa/qplatformclipboard.h>
#include <qpa/qplatformintegration.h>

#include <private/qguiapplication_p.h>
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/qguiapplication_platform.h>
#else
#include <qpa/qplatformnativeinterface.h>
#endif

namespace orlet {
namespace {

wl_display* QtDisplay()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    return wayland ? wayland->display() : nullptr;
#else
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
#endif
}

} // namespace

FocusClipboard* FocusClipboard::instance()
{
    static QPointer<FocusClipboard> made;
    if (!made && qGuiApp) {
        if (wl_display* display = QtDisplay())
            made = new FocusClipboard(qGuiApp, display);
    }
    return made;
}

FocusClipboard::FocusClipboard(QObject* parent, wl_display* display)
    : QObject(parent),
      FReader(display)
{
    // Qt's event thread reads the socket, our events with its own, and wakes this thread to run
    // its: ours are run then too, before the thread sleeps again.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &FocusClipboard::dispatch);
}

ClipboardText FocusClipboard::read(QClipboard::Mode mode, std::chrono::milliseconds budget,
                                   std::size_t prefixBytes)
{
    return FReader.read(budget, mode == QClipboard::Selection, prefixBytes);
}

void FocusClipboard::dispatch()
{
    const SeatReader::Changes changes = FReader.dispatchPending();
    // Told on the next turn of the loop: the listeners may read the clipboard, which is no work for
    // a dispatcher about to sleep.
    for (const auto& [changed, mode] : {std::pair {changes.clipboard, QClipboard::Clipboard},
                                        std::pair {changes.primary, QClipboard::Selection}}) {
        if (changed) {
            QMetaObject::invokeMethod(
                this,
                [mode] {
                    if (QPlatformClipboard* clipboard
                        = QGuiApplicationPrivate::platformIntegration()->clipboard())
                        clipboard->emitChanged(mode);
                },
                Qt::QueuedConnection);
        }
    }
}

} // namespace orlet
