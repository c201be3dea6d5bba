// The value's exchange with other programs: plain text through the system clipboard.
#include "ui/clipboard.h"

#include "keeper/handover.h"
#include "keeper/watchedtext.h"
#include "shell/errorbox.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include "platform/clipboardreader.h"
#include "platform/session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace orlet {
namespace {

// The text up to its first NUL, in the form's code page.
std::string CodePageText(const QString& full)
{
    const qsizetype end = full.indexOf(QChar(0));
    return ToCodePage(end < 0 ? full : full.left(end));
}

// The clipboard's text, empty when it holds none; ClipboardError when an owner announces text and
// does not deliver it.
std::string ReadClipboardText(const Session& session)
{
    const ClipboardText read = ReadClipboard(session, QClipboard::Clipboard);
    switch (read.outcome) {
    case ClipboardText::Outcome::Failed:
        throw ClipboardError();
    case ClipboardText::Outcome::NoText:
        return {};
    case ClipboardText::Outcome::Text:
        break;
    }
    return CodePageText(DecodedText(read));
}

} // namespace

void TfrmOrlet::LoadFromClipboard()
{
    const std::string text = ReadClipboardText(FSession);
    FValue = ParseInteger(text, 0); // untrimmed; no text gives 0
    UpdateDisplay();
}

LateStartValue::Read TfrmOrlet::LoadLateStartValue()
{
    // Read and refreshed as at start-up; a failure is shown as Paste shows it. A change that
    // brings no text is not the one awaited.
    try {
        const std::string text = ReadClipboardText(FSession);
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
