// The value's exchange with other programs: plain text through the system clipboard.
#include "ui/clipboard.h"

#include "shell/errorbox.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orlet {

void TfrmOrlet::LoadFromClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    std::string text;
    if (data && data->hasText()) {
        const QString full = clipboard->text();
        // An owner that announces text but never delivers it leaves Qt with a null string.
        if (full.isNull())
            throw ClipboardError();
        const qsizetype end = full.indexOf(QChar(0));
        text = ToCodePage(end < 0 ? full : full.left(end));
    }
    FValue = ParseInteger(text, 0); // untrimmed; no text gives 0
    UpdateDisplay();
}

void TfrmOrlet::CopyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = QString::fromStdString(FormatSigned(FValue));
    clipboard->setText(text); // replaces every format the clipboard held
    if (clipboard->text() != text)
        throw ClipboardError();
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
    try {
        CopyToClipboard();
    } catch (const ClipboardError& error) {
        ShowException(QString::fromUtf8(error.what()));
        return;
    }
    close();
}

} // namespace orlet
