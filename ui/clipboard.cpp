// The value's exchange with other programs: plain text through the system clipboard.
#include "ui/clipboard.h"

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

void TfrmOrlet::btnPasteClick() { LoadFromClipboard(); }

void TfrmOrlet::btnCopyClick() { CopyToClipboard(); }

void TfrmOrlet::btnExitClick()
{
    CopyToClipboard();
    close();
}

} // namespace orlet
