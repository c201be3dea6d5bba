// How the user changes the value: the read routines, the commands and the control handlers.
#include "shell/edit.h"
#include "shell/skinimage.h"
#include "shell/spinbutton.h"
#include "shell/spinedit.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QWindow>

namespace orlet {
namespace {

std::string Bytes(const QLineEdit* field) { return ToCodePage(field->text()); }

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

// --- Read routines: each sets the value from its view and refreshes.

void TfrmOrlet::ReadBits()
{
    std::uint32_t value = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (boxes[bit]->isChecked())
            value |= 1u << bit;
    FValue = static_cast<std::int32_t>(value);
    UpdateDisplay();
}

void TfrmOrlet::ReadNibbles()
{
    std::uint32_t value = 0;
    for (int k = 0; k < 8; ++k)
        value += static_cast<std::uint32_t>(ParseHexText(Bytes(nibbleEdits[k]))) << (4 * k);
    FValue = static_cast<std::int32_t>(value);
    UpdateDisplay();
}

void TfrmOrlet::ReadHex()
{
    FValue = ParseHexText(Bytes(edtHex));
    UpdateDisplay();
}

void TfrmOrlet::ReadDecSigned()
{
    FValue = ParseInteger(TrimText(Bytes(edtDecSigned)), 0);
    UpdateDisplay();
}

void TfrmOrlet::ReadDecUnsigned()
{
    FValue = ParseUnsigned(TrimText(Bytes(edtDecUnsigned)));
    UpdateDisplay();
}

void TfrmOrlet::ReadOct()
{
    FValue = ParseOct(TrimText(Bytes(edtOct)), 0);
    UpdateDisplay();
}

void TfrmOrlet::ReadBin()
{
    FValue = ParseBin(TrimText(Bytes(edtBin)), 0);
    UpdateDisplay();
}

void TfrmOrlet::ReadFloat()
{
    // A rejected text changes nothing at all: no value, no refresh, no click, no message.
    const std::optional<std::int32_t> bits = ParseSingle(TrimText(Bytes(edtFloat)), FDecimalSeparator);
    if (!bits)
        return;
    FValue = *bits;
    UpdateDisplay();
}

void TfrmOrlet::ReadString()
{
    FValue = ParseAscii(Bytes(edtString));
    UpdateDisplay();
}

// --- Handlers of the views.

void TfrmOrlet::b0Click(int)
{
    if (!FUpdatingBits)
        ReadBits();
}

void TfrmOrlet::edtL0Change()
{
    if (!FUpdatingNibbles)
        ReadNibbles();
}

void TfrmOrlet::nibbleStep(QObject* sender, int delta)
{
    auto* button = qobject_cast<SpinButton*>(sender);
    if (!button)
        return;
    auto* edit = qobject_cast<Edit*>(button->focusControl());
    if (!edit || qobject_cast<SpinEdit*>(edit))
        return;
    const int nibble = (ParseHexText(Bytes(edit)) + delta) & 15; // wraps, no carry
    edit->setText(FromCodePage(NibbleText(nibble)));             // its change commits
}

void TfrmOrlet::btnL0UpClick(QObject* sender) { nibbleStep(sender, +1); }

void TfrmOrlet::btnL0DownClick(QObject* sender) { nibbleStep(sender, -1); }

void TfrmOrlet::edtDecSignedChange() { ReadDecSigned(); }

void TfrmOrlet::edtHexExit() { ReadHex(); }
void TfrmOrlet::edtDecUnsignedExit() { ReadDecUnsigned(); }
void TfrmOrlet::edtOctExit() { ReadOct(); }
void TfrmOrlet::edtBinExit() { ReadBin(); }
void TfrmOrlet::edtFloatExit() { ReadFloat(); }
void TfrmOrlet::edtStringExit() { ReadString(); }

// Enter commits with any modifiers; the focus stays and the field still gets the key.
void TfrmOrlet::edtHexKeyDown(int key)
{
    if (IsEnter(key))
        edtHexExit();
}
void TfrmOrlet::edtDecUnsignedKeyDown(int key)
{
    if (IsEnter(key))
        edtDecUnsignedExit();
}
void TfrmOrlet::edtOctKeyDown(int key)
{
    if (IsEnter(key))
        edtOctExit();
}
void TfrmOrlet::edtBinKeyDown(int key)
{
    if (IsEnter(key))
        edtBinExit();
}
void TfrmOrlet::edtFloatKeyDown(int key)
{
    if (IsEnter(key))
        edtFloatExit();
}
void TfrmOrlet::edtStringKeyDown(int key)
{
    if (IsEnter(key))
        edtStringExit();
}

// --- Commands.

void TfrmOrlet::btnNotClick()
{
    FValue = ~FValue;
    UpdateDisplay();
}

void TfrmOrlet::btnShiftLeftClick()
{
    FValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(FValue) << 1);
    UpdateDisplay();
}

void TfrmOrlet::btnShiftRightClick()
{
    FValue >>= 1; // arithmetic: bit 31 stays
    UpdateDisplay();
}

void TfrmOrlet::btnResetClick()
{
    FValue = 0;
    UpdateDisplay();
}

void TfrmOrlet::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape)
        btnResetClick();
}

// --- The window.

void TfrmOrlet::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos)
{
    if (button == Qt::RightButton)
        popForm->popup(FSkin->mapToGlobal(pos));
}

void TfrmOrlet::popStayOnTopClick()
{
    // The action has flipped its own check mark; the window follows it without being re-created.
    const bool onTop = popStayOnTop->isChecked();
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
    raise();
    activateWindow();
}

} // namespace orlet
