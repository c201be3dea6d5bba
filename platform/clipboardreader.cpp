#include "platform/clipboardreader.h"

#include "platform/selectionreader.h"
#include "platform/waylandreader.h"

#include <QGuiApplication>
#include <QMimeData>

namespace orlet {
namespace {

// Whether the compositor was found without data-control (mutter): asked once, not on every read.
bool NoDataControl = false;

} // namespace

ClipboardText ReadClipboard(const Session& session, QClipboard::Mode mode, std::size_t prefixBytes)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (session.onX11() && !ours) {
        return SelectionReader(ClipboardReadBudget,
                               mode == QClipboard::Selection ? SelectionReader::Selection::Primary
                                                             : SelectionReader::Selection::Clipboard,
                               prefixBytes)
            .read();
    }
    if (session.onWayland() && !ours && !NoDataControl) {
        const WaylandRead read
            = ReadWaylandSelection(ClipboardReadBudget, mode == QClipboard::Selection, prefixBytes);
        if (read.dataControl != DataControl::Absent)
            return read.text;
        NoDataControl = true;
    }
    // Our own text, and the clipboard of a compositor without data-control: only Qt can read them,
    // and there an owner that never finishes its answer holds the window.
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

QString DecodedText(const ClipboardText& read)
{
    const QByteArray bytes(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
    return read.encoding == ClipboardText::Encoding::Utf8 ? QString::fromUtf8(bytes)
                                                          : QString::fromLatin1(bytes);
}

} // namespace orlet
