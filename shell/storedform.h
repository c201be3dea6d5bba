#pragma once
#include <QRect>
#include <QString>

#include <array>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QWidget;

namespace orlet {
class Edit;
class GlyphButton;
class LabelBox;
class SpinButton;
class SpinEdit;

enum class ControlKind { LabelBox, Edit, SpinEdit, NibbleEdit, SpinButton, GlyphButton, BitBox };

// One control of the window as stored data: everything the form builder needs.
struct ControlEntry {
    QString name;
    ControlKind kind;
    QRect geometry;
    int tabOrder; // position in the stored tab order
    bool tabStop;
    QString hint;   // tool tip; empty for none
    QString text;   // initial text
    int inputLimit; // characters the user may type; 0 for none
    QString glyph;  // resource path of a button's glyph
};

// Every control of the window, in creation order; the bit boxes and the nibble pairs come from
// their rules.
const std::vector<ControlEntry>& FormLayout();

inline constexpr int FormWidth = 655;
inline constexpr int FormHeight = 472;

// The controls of the main window, built on a form widget. Indexes follow the value: boxes[i]
// shows bit i, nibbleEdits[k] and nibbleButtons[k] nibble k (edtL0..edtL3, edtH0..edtH3).
struct StoredForm {
    std::array<QCheckBox*, 32> boxes {};
    std::array<Edit*, 8> nibbleEdits {};
    std::array<SpinButton*, 8> nibbleButtons {};
    Edit* edtHex = nullptr;
    SpinEdit* edtDecSigned = nullptr;
    Edit* edtDecUnsigned = nullptr;
    Edit* edtOct = nullptr;
    Edit* edtBin = nullptr;
    Edit* edtFloat = nullptr;
    Edit* edtString = nullptr;
    LabelBox* lblStrPrefix = nullptr;
    LabelBox* lblDecPrefix = nullptr;
    LabelBox* lblHexPrefix = nullptr;
    LabelBox* lblOctPrefix = nullptr;
    LabelBox* lblBinPrefix = nullptr;
    LabelBox* lblFloatPrefix = nullptr;
    GlyphButton* btnPaste = nullptr;
    GlyphButton* btnCopy = nullptr;
    GlyphButton* btnExit = nullptr;
    GlyphButton* btnShiftLeft = nullptr;
    GlyphButton* btnNot = nullptr;
    GlyphButton* btnShiftRight = nullptr;
    GlyphButton* btnReset = nullptr;
    QMenu* popForm = nullptr;
    QAction* popStayOnTop = nullptr;

    // Creates every control as a child of form (names, geometry, hints, accessible names,
    // texts, limits, focus policies, tab order), the popup menu, and the form's own settings
    // (frameless, title "Orlet", font, size). Binds no handlers.
    void setupUi(QWidget* form);
};

} // namespace orlet
