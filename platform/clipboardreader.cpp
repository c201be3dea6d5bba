#include "platform/clipboardreader.h"

#include "platform/selectionreader.h"

#include <QGuiApplication>
#include <QMimeData>

#include <chrono>

namespace orlet {
namespace {

// The longest a read of the clipboard may hold the window, chosen so that the error box of a
// failed read is up within a second.
constexpr std::chrono::milliseconds ReadBudget {500};

} // namespace

ClipboardText ReadClipboard(const Session& session, QClipboard::Mode mode, std::size_t prefixBytes)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (session.onX11() && !ours) {
        return SelectionReader(ReadBudget,
                               mode == QClipboard::Selection ? SelectionReader::Selection::Primary
                                                             : SelectionReader::Selection::Clipboard,
                               prefixBytes)
            .read();
    }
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
