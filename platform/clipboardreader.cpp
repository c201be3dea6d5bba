#include "platform/clipboardreader.h"

#include "platform/focusclipboard.h"
#include "platform/selectionreader.h"
#include "platform/waylandreader.h"

#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <chrono>

namespace orlet {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the compositor was found without data-control (mutter): asked once, not on every read.
bool NoDataControl = false;

bool Ours(const QClipboard* clipboard, QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

} // namespace

ClipboardText ReadClipboard(const Session& session, QClipboard::Mode mode, std::size_t prefixBytes)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool ours = Ours(clipboard, mode);
    if (session.onX11() && !ours) {
        return SelectionReader(ClipboardReadBudget,
                               mode == QClipboard::Selection ? SelectionReader::Selection::Primary
                                                             : SelectionReader::Selection::Clipboard,
                               prefixBytes)
            .read();
    }
    if (session.onWayland() && !ours) {
        const Clock::time_point start = Clock::now();
        if (!NoDataControl) {
            const WaylandRead read
                = ReadWaylandSelection(ClipboardReadBudget, mode == QClipboard::Selection, prefixBytes);
            if (read.dataControl != DataControl::Absent)
                return read.text;
            NoDataControl = true;
        }
        // Without data-control the clipboard comes only to the focused window's connection: Qt's.
        if (FocusClipboard* focus = FocusClipboard::instance()) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            return focus->read(mode, std::max(ClipboardReadBudget - spent, std::chrono::milliseconds {0}),
                               prefixBytes);
        }
    }
    // Our own text: only Qt can read it, at once.
    ClipboardText result;
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasText())
        return result;
    const QString full = clipboard->text(mode);
    // An owner that announces text but never delivers it leaves Qt with a null string.
    if (full.isNull()) {
        result.outcome = ClipboardText::Outcome::Failed;
        return result;
    }
    result.outcome = ClipboardText::Outcome::Text;
    result.bytes = full.toStdString();
    if (prefixBytes > 0 && result.bytes.size() > prefixBytes)
        result.bytes.resize(prefixBytes);
    return result;
}

bool ClipboardHasText(const Session& session, QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Where our own devices read the clipboard, Qt no longer sees another program's.
    if (session.onWayland() && NoDataControl && !Ours(clipboard, mode)) {
        if (const FocusClipboard* focus = FocusClipboard::instance())
            return focus->offersText(mode);
    }
    const QMimeData* data = clipboard->mimeData(mode);
    return data && data->hasText();
}

QString DecodedText(const ClipboardText& read)
{
    const QByteArray bytes(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
    return read.encoding == ClipboardText::Encoding::Utf8 ? QString::fromUtf8(bytes)
                                                          : QString::fromLatin1(bytes);
}

} // namespace orlet
