// The value's exchange with other programs: plain text through the system clipboard.
#include "ui/clipboard.h"

#include "keeper/handover.h"
#include "keeper/watchedtext.h"
#include "platform/selectionreader.h"
#include "platform/session.h"
#include "shell/errorbox.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <chrono>

namespace orlet {
namespace {

// The longest a read of the clipboard may hold the window, chosen so that the error box of a
// failed read is up within a second.
constexpr std::chrono::milliseconds ReadBudget {500};

// The text up to its first NUL, in the form's code page.
std::string CodePageText(const QString& full)
{
    const qsizetype end = full.indexOf(QChar(0));
    return ToCodePage(end < 0 ? full : full.left(end));
}

// The clipboard's text, empty when it holds none; ClipboardError when an owner announces text and
// does not deliver it.
std::string ReadClipboardText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // On X11 another program's text is read on our own connection, within ReadBudget: Qt waits 5 s
    // for each answer. Text we own ourselves Qt answers at once, and only Qt can.
    if (Session::current().onX11() && !clipboard->ownsClipboard()) {
        const ClipboardText read = SelectionReader(ReadBudget).read();
        switch (read.outcome) {
        case ClipboardText::Outcome::Failed:
            throw ClipboardError();
        case ClipboardText::Outcome::NoText:
            return {};
        case ClipboardText::Outcome::Text:
            break;
        }
        const QByteArray bytes(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
        return CodePageText(read.encoding == ClipboardText::Encoding::Utf8 ? QString::fromUtf8(bytes)
                                                                           : QString::fromLatin1(bytes));
    }
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText())
        return {};
    const QString full = clipboard->text();
    // An owner that announces text but never delivers it leaves Qt with a null string.
    if (full.isNull())
        throw ClipboardError();
    return CodePageText(full);
}

} // namespace

void TfrmOrlet::LoadFromClipboard()
{
    const std::string text = ReadClipboardText();
    FValue = ParseInteger(text, 0); // untrimmed; no text gives 0
    UpdateDisplay();
}

LateStartValue::Read TfrmOrlet::LoadLateStartValue()
{
    // Read and refreshed as at start-up; a failure is shown as Paste shows it. A change that
    // brings no text is not the one awaited.
    try {
        const std::string text = ReadClipboardText();
        if (text.empty())
            return LateStartValue::Read::NoText;
        FValue = ParseInteger(text, 0);
        UpdateDisplay();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
        return LateStartValue::Read::Failed;
    }
    return LateStartValue::Read::Took;
}

void TfrmOrlet::CopyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = QString::fromStdString(FormatSigned(FValue));
    // Replaces every format the clipboard held. The clipboard owns the data from here on.
    const QPointer<WatchedText> data = new WatchedText(text);
    clipboard->setMimeData(data);
    if (clipboard->text() != text)
        throw ClipboardError();
    if (data)
        data->watch();
}

// A clipboard that cannot be opened fails the one command: the box says so here, in the handler,
// and the program goes on. On Exit the close is skipped, so the window stays open.
void TfrmOrlet::btnPasteClick()
{
    try {
        LoadFromClipboard();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}

void TfrmOrlet::btnCopyClick()
{
    try {
        CopyToClipboard();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
    }
}

void TfrmOrlet::btnExitClick()
{
    // The desktop may take what we copy only while our window is up: the hand-over that the close
    // starts waits for it.
    FHandOver->expectCopy();
    try {
        CopyToClipboard();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
        return;
    }
    close();
}

} // namespace orlet
