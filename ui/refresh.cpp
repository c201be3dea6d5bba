// The one routine that writes the value into every view.
#include "click/clickplayer.h"
#include "shell/edit.h"
#include "shell/spinedit.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "ui/scopedflag.h"
#include "value/forms.h"

#include <QCheckBox>

namespace orlet {
namespace {

// Writes a field only when its text differs: an equal text raises no change and leaves the
// cursor and selection alone, which is what ends the nested refresh.
void SetText(QLineEdit* field, const std::string& bytes)
{
    const QString text = FromCodePage(bytes);
    if (field->text() != text)
        field->setText(text);
}

} // namespace

void TfrmOrlet::ShowNibble(Edit* edit, int nibble) { SetText(edit, NibbleText(nibble)); }

void TfrmOrlet::UpdateDisplay()
{
    FClick->play();

    {
        const ScopedFlag silenced(FUpdatingBits);
        for (int bit = 0; bit < 32; ++bit)
            boxes[bit]->setChecked((static_cast<std::uint32_t>(FValue) >> bit) & 1u);
    }
    {
        const ScopedFlag silenced(FUpdatingNibbles);
        for (int k = 0; k < 8; ++k)
            ShowNibble(nibbleEdits[k], (static_cast<std::uint32_t>(FValue) >> (4 * k)) & 15u);
    }

    SetText(edtHex, FormatHex(FValue, 8));
    SetText(edtDecSigned, FormatSigned(FValue)); // unguarded: may run one nested refresh
    edtDecSigned->setToolTip(QString::fromStdString(FormatSigned16(FValue)));
    SetText(edtDecUnsigned, FormatUnsigned(FValue));
    SetText(edtOct, FormatOct(FValue, 11));
    SetText(edtBin, FormatBin(FValue, 32));
    SetText(edtFloat, FormatSingle(FValue, FDecimalSeparator));
    SetText(edtString, FormatAscii(FValue));
}

} // namespace orlet
