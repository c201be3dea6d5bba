/*
 * Keeps one signed integer and treats the controls as views of it. A value handler reads its view
 * or applies a command to FValue, then UpdateDisplay rewrites the views. Boxes, nibble fields and
 * the signed field commit on each change; the other text fields commit on exit or Enter. Closing
 * may first run the clipboard hand-over, which closes the window again when finished.
 */
#pragma once
#include "shell/storedform.h"
#include "ui/startvalue.h"

#include "platform/session.h"

#include <QWidget>

#include <cstdint>

namespace orlet {
class ClickPlayer;
class HandOver;
class SkinImage;

// The main window: one 32-bit value shown in every notation at once.
class TfrmOrlet : public QWidget, public StoredForm {
    Q_OBJECT
public:
    // session: the desktop the form runs on, the running one unless a test gives another.
    explicit TfrmOrlet(QWidget* parent = nullptr, const Session& session = Session::current());
    ~TfrmOrlet() override;

    std::int32_t value() const { return FValue; }
    bool updatingBits() const { return FUpdatingBits; }
    bool updatingNibbles() const { return FUpdatingNibbles; }
    char decimalSeparator() const { return FDecimalSeparator; }
    ClickPlayer* click() const { return FClick; }
    SkinImage* skin() const { return FSkin; }

    // Event handlers, one per family of controls.
    void b0Click(int bit);
    void edtL0Change();
    void btnL0UpClick(QObject* sender);
    void btnL0DownClick(QObject* sender);
    void edtDecSignedChange();
    void edtHexExit();
    void edtHexKeyDown(int key);
    void edtDecUnsignedExit();
    void edtDecUnsignedKeyDown(int key);
    void edtOctExit();
    void edtOctKeyDown(int key);
    void edtBinExit();
    void edtBinKeyDown(int key);
    void edtFloatExit();
    void edtFloatKeyDown(int key);
    void edtStringExit();
    void edtStringKeyDown(int key);
    void btnNotClick();
    void btnShiftLeftClick();
    void btnShiftRightClick();
    void btnResetClick();
    void btnPasteClick();
    void btnCopyClick();
    void btnExitClick();
    void FormKeyDown(int key);
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void popStayOnTopClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A close waits for the clipboard's hand-over, however it was asked for.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateDisplay();
    void ShowNibble(Edit* edit, int nibble);
    void ReadBits();
    void ReadNibbles();
    void ReadHex();
    void ReadDecSigned();
    void ReadDecUnsigned();
    void ReadOct();
    void ReadBin();
    void ReadFloat();
    void ReadString();
    void LoadFromClipboard();
    LateStartValue::Read LoadLateStartValue();
    void CopyToClipboard();
    void ReadDecimalSeparator();
    // Needs FDecimalSeparator read first, since the widest float texts are built with it.
    void FitFontToFields();
    void bindHandlers();
    // Steps one digit modulo 16: F stepped up gives (15 + 1) & 15 = 0, and its neighbour stays.
    void nibbleStep(QObject* sender, int delta);

    SkinImage* FSkin = nullptr;
    std::int32_t FValue = 0;
    // Raised while the boxes are rewritten; otherwise the first box to change would make ReadBits
    // take a mix of old and new bits.
    bool FUpdatingBits = false;
    bool FUpdatingNibbles = false;
    ClickPlayer* FClick = nullptr;
    char FDecimalSeparator = '.';
    Session FSession;
    // Must exist before the application's event filter is installed, because eventFilter asks it
    // first.
    HandOver* FHandOver = nullptr;
    // Set when the hand-over finishes, so the second close goes through instead of starting
    // another.
    bool FHandedOver = false;
    bool FShown = false;
};

} // namespace orlet
