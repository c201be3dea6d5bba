/*
 * Creates the window's controls from a table and wires up their focus and tab order. MakeLayout
 * writes the irregular controls out as rows and computes the nibble pairs and bit boxes;
 * FormLayout keeps the result for the life of the program. StoredForm::setupUi walks that table
 * once, making a widget per entry and filing it by name, then uses the names to fill the member
 * pointers. Names therefore tie everything together: they must be unique, and the nibble controls'
 * names also encode which nibble they show. Table order matters too, since an arrow pair looks up
 * its edit while being made.
 */
#include "shell/storedform.h"

#include "shell/edit.h"
#include "shell/formfont.h"
#include "shell/glyphbutton.h"
#include "shell/labelbox.h"
#include "shell/spinbutton.h"
#include "shell/spinedit.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace orlet {

namespace {

// Shared by the Float label and its field, which is why AccessibleName cannot rely on hints for
// labels.
const QString FloatHint = QStringLiteral("Float 32bit precision (\u00B13.4\u00D710^38)");

// Nibble k: edtL0..edtL3 for nibbles 0..3, edtH0..edtH3 for 4..7 (same for btn).
QString NibbleName(const char* prefix, int nibble)
{
    // Nibble 6 with prefix "edt" gives "edtH2". NibbleOf reverses this by position, so a prefix
    // must be exactly three characters long.
    return QString::fromLatin1(prefix) + (nibble < 4 ? u'L' : u'H') + QString::number(nibble % 4);
}

// The nibble that edtL0..edtH3 or btnL0..btnH3 shows.
int NibbleOf(const QString& name) { return (name[3] == u'H' ? 4 : 0) + name[4].digitValue(); }

// The tab number of an entry counts only where its tab stop flag is true; setupUi ignores the
// others. Among the tab stops the numbers must differ, or table order decides between equals.
std::vector<ControlEntry> MakeLayout()
{
    using K = ControlKind;
    // One control a row; the nibble pairs and the bit boxes follow from their rules below.
    // clang-format off
    std::vector<ControlEntry> layout = {
        // name             kind            left top  w    h     tab stop  hint                                  text                 limit glyph
        {"lblStrPrefix",   K::LabelBox,    {149, 169, 41, 33},  66, false, {},                                   "Str",               3,  {}},
        {"edtString",      K::Edit,        {195, 169, 294, 33}, 67, true,  "String (ASCII)",                     {},                  20, {}},
        {"lblDecPrefix",   K::LabelBox,    {149, 212, 41, 33},  61, false, {},                                   "Dec",               3,  {}},
        {"edtDecSigned",   K::SpinEdit,    {196, 211, 154, 35}, 13, true,  "Signed (-2147483648 -- 2147483647)", "0",                 0,  {}},
        {"edtDecUnsigned", K::Edit,        {355, 212, 137, 33}, 14, true,  "Unsigned (0 -- 4294967295)",         "0000000000",        10, {}},
        {"lblHexPrefix",   K::LabelBox,    {237, 260, 41, 33},  59, false, {},                                   "Hex",               3,  {}},
        {"edtHex",         K::Edit,        {284, 260, 113, 33}, 15, true,  "Hexadecimal",                        "00000000",          8,  {}},
        {"lblOctPrefix",   K::LabelBox,    {236, 307, 41, 33},  58, false, {},                                   "Oct",               3,  {}},
        {"edtOct",         K::Edit,        {284, 307, 137, 33}, 16, true,  "Octal",                              "00000000000",       16, {}},
        {"lblBinPrefix",   K::LabelBox,    {120, 354, 41, 33},  60, false, {},                                   "Bin",               3,  {}},
        {"edtBin",         K::Edit,        {168, 354, 363, 33}, 17, true,  "Binary",                             QString(32, u'0'),   32, {}},
        {"lblFloatPrefix", K::LabelBox,    {176, 401, 53, 33},  65, false, FloatHint,                            "Float",             3,  {}},
        {"edtFloat",       K::Edit,        {236, 401, 245, 33}, 64, true,  FloatHint,                            "0",                 16, {}},

        {"btnPaste",       K::GlyphButton, {537, 22, 23, 22},   0,  true,  "Paste",                              {},                  0,  ":/glyphs/paste.bmp"},
        {"btnCopy",        K::GlyphButton, {568, 22, 23, 22},   1,  true,  "Copy",                               {},                  0,  ":/glyphs/copy.bmp"},
        {"btnExit",        K::GlyphButton, {599, 22, 23, 22},   2,  true,  "Exit",                               {},                  0,  ":/glyphs/exit.bmp"},
        {"btnShiftLeft",   K::GlyphButton, {537, 49, 23, 22},   62, true,  "Shift left 1 bit",                   {},                  0,  ":/glyphs/shiftleft.bmp"},
        {"btnNot",         K::GlyphButton, {568, 49, 23, 22},   3,  true,  "Not",                                {},                  0,  ":/glyphs/not.bmp"},
        {"btnShiftRight",  K::GlyphButton, {599, 49, 23, 22},   63, true,  "Shift right 1 bit",                  {},                  0,  ":/glyphs/shiftright.bmp"},
        {"btnReset",       K::GlyphButton, {568, 74, 23, 22},   4,  true,  "Reset",                              {},                  0,  ":/glyphs/reset.bmp"},
    };
    // clang-format on

    // The eight nibble pairs, most significant leftmost; the gap between nibbles 4 and 3 is wider.
    constexpr int editLefts[8] = {39, 110, 181, 253, 338, 410, 483, 555}; // nibble 7 down to 0
    // Tab numbers run 5 to 12 from nibble 0 to nibble 7, so Tab visits these fields from the
    // rightmost to the leftmost, the reverse of the order they are added in.
    for (int nibble = 7; nibble >= 0; --nibble) {
        const int left = editLefts[7 - nibble];
        // The edit has to be added before its arrows: setupUi finds the arrows' focus control
        // among the widgets already made.
        layout.push_back({NibbleName("edt", nibble),
                          K::NibbleEdit,
                          {left, 124, 39, 33},
                          5 + nibble,
                          true,
                          {},
                          "0",
                          1,
                          {}});
        // The edit is 39 wide, so an offset of 40 leaves one pixel between it and the arrows.
        layout.push_back({NibbleName("btn", nibble),
                          K::SpinButton,
                          {left + 40, 125, 20, 33},
                          18 + nibble,
                          false,
                          {},
                          {},
                          0,
                          {}});
    }

    // The 32 bit boxes, each group of four above its nibble, most significant bit leftmost.
    constexpr int groupStarts[8] = {39, 111, 182, 253, 339, 411, 483, 555}; // nibble 7 down to 0
    for (int bit = 31; bit >= 0; --bit) {
        // Bit 13 is in nibble 3, so its group starts at groupStarts[4] = 339; it is bit 1 of that
        // nibble, two boxes from the left, which gives 339 + 32 = 371.
        const int left = groupStarts[7 - bit / 4] + 16 * (3 - bit % 4);
        // The hint is the bare bit number, which AccessibleName puts after "Bit ".
        layout.push_back({QStringLiteral("b%1").arg(bit),
                          K::BitBox,
                          {left, 102, 16, 16},
                          57 - bit,
                          false,
                          QString::number(bit),
                          {},
                          0,
                          {}});
    }
    return layout;
}

// What a screen reader announces: distinct for every control, even where hints repeat.
QString AccessibleName(const ControlEntry& entry)
{
    // Labels use their text, and nibble controls have no hint, so their name is built from the
    // nibble number: "btnH1" becomes "Nibble 5 arrows". The default serves the fields and glyph
    // buttons, whose hints differ from one another; a new one of these needs a hint of its own.
    switch (entry.kind) {
    case ControlKind::LabelBox:
        return entry.text;
    case ControlKind::BitBox:
        return QStringLiteral("Bit ") + entry.hint;
    case ControlKind::NibbleEdit:
        return QStringLiteral("Nibble %1").arg(NibbleOf(entry.name));
    case ControlKind::SpinButton:
        return QStringLiteral("Nibble %1 arrows").arg(NibbleOf(entry.name));
    default:
        return entry.hint;
    }
}

} // namespace

const std::vector<ControlEntry>& FormLayout()
{
    // Built on the first call and never changed, so references to it and its entries stay valid.
    static const std::vector<ControlEntry> layout = MakeLayout();
    return layout;
}

// Every widget made here is a child of the form, which deletes it; the member pointers only refer
// to them. Call it once per form, as a second call would lay a second set of controls over the
// first.
void StoredForm::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("frmOrlet"));
    form->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    form->setWindowTitle(QStringLiteral("Orlet"));
    form->setWindowIcon(QIcon(QStringLiteral(":/orlet.png")));
    form->setFont(FormFont());
    form->resize(FormWidth, FormHeight);
    QPalette face = form->palette();
    // Gives the window the button face, the same colour LabelBox uses for its base, so labels
    // blend into it.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    form->setPalette(face);
    form->setAutoFillBackground(true);

    // Made once and shared by all eight arrow pairs, so each glyph file is loaded once rather than
    // per control.
    const QIcon spinUp = GlyphIcon(QStringLiteral(":/glyphs/spinup.bmp"));
    const QIcon spinDown = GlyphIcon(QStringLiteral(":/glyphs/spindown.bmp"));

    // Finds a widget by its entry name, for the focus controls during the loop and for the member
    // pointers after it.
    QHash<QString, QWidget*> made;
    std::vector<std::pair<int, QWidget*>> tabStops;
    for (const ControlEntry& entry : FormLayout()) {
        // Each kind needs a case in the switch, since the pointer is used unchecked below it.
        QWidget* widget = nullptr;
        switch (entry.kind) {
        case ControlKind::LabelBox:
            widget = new LabelBox(entry.text, form);
            break;
        case ControlKind::Edit:
        case ControlKind::SpinEdit:
        case ControlKind::NibbleEdit: {
            // A nibble field is a plain Edit; only its settings set it apart.
            Edit* edit = entry.kind == ControlKind::SpinEdit ? new SpinEdit(form) : new Edit(form);
            edit->setText(entry.text);
            edit->setInputLimit(entry.inputLimit);
            // Upper case is forced in the nibble fields only, not in edtHex.
            edit->setUpperCase(entry.kind == ControlKind::NibbleEdit);
            widget = edit;
            break;
        }
        case ControlKind::SpinButton: {
            auto* button = new SpinButton(form);
            button->setGlyphs(spinUp, spinDown);
            // Swaps the prefix: "btnH2" looks up "edtH2". Had the edit not been made yet, value()
            // would return null and a press on the arrows would move no focus.
            button->setFocusControl(made.value(QStringLiteral("edt") + entry.name.mid(3)));
            widget = button;
            break;
        }
        case ControlKind::GlyphButton:
            widget = new GlyphButton(GlyphIcon(entry.glyph), form);
            break;
        case ControlKind::BitBox:
            // Not a tab stop, but a press takes the focus so that a pending field commits first.
            widget = new QCheckBox(form);
            widget->setFocusPolicy(Qt::ClickFocus);
            break;
        }
        widget->setObjectName(entry.name);
        widget->setGeometry(entry.geometry);
        widget->setToolTip(entry.hint);
        widget->setAccessibleName(AccessibleName(entry));
        if (entry.tabStop)
            tabStops.emplace_back(entry.tabOrder, widget);
        // A repeated name would replace the earlier widget here, leaving that one on the form but
        // out of reach of the lookups below.
        made.insert(entry.name, widget);
    }

    // The cast is unchecked: the type of the slot must fit the class made for that name's kind,
    // and a misspelt name leaves the slot null without any error.
    auto take = [&made]<class T>(T*& slot, const QString& name) { slot = static_cast<T*>(made.value(name)); };
    // The index is the bit number, so boxes[0] is the least significant bit, at the far right.
    for (int bit = 0; bit < 32; ++bit)
        take(boxes[bit], QStringLiteral("b%1").arg(bit));
    // Indexed by nibble in the same way: nibbleEdits[5] is "edtH1".
    for (int nibble = 0; nibble < 8; ++nibble) {
        take(nibbleEdits[nibble], NibbleName("edt", nibble));
        take(nibbleButtons[nibble], NibbleName("btn", nibble));
    }
    take(edtHex, QStringLiteral("edtHex"));
    take(edtDecSigned, QStringLiteral("edtDecSigned"));
    take(edtDecUnsigned, QStringLiteral("edtDecUnsigned"));
    take(edtOct, QStringLiteral("edtOct"));
    take(edtBin, QStringLiteral("edtBin"));
    take(edtFloat, QStringLiteral("edtFloat"));
    take(edtString, QStringLiteral("edtString"));
    take(lblStrPrefix, QStringLiteral("lblStrPrefix"));
    take(lblDecPrefix, QStringLiteral("lblDecPrefix"));
    take(lblHexPrefix, QStringLiteral("lblHexPrefix"));
    take(lblOctPrefix, QStringLiteral("lblOctPrefix"));
    take(lblBinPrefix, QStringLiteral("lblBinPrefix"));
    take(lblFloatPrefix, QStringLiteral("lblFloatPrefix"));
    take(btnPaste, QStringLiteral("btnPaste"));
    take(btnCopy, QStringLiteral("btnCopy"));
    take(btnExit, QStringLiteral("btnExit"));
    take(btnShiftLeft, QStringLiteral("btnShiftLeft"));
    take(btnNot, QStringLiteral("btnNot"));
    take(btnShiftRight, QStringLiteral("btnShiftRight"));
    take(btnReset, QStringLiteral("btnReset"));

    // The numbers have gaps, so only their order matters: Paste (0) comes first, the nibbles
    // follow Reset (4), Binary (17) is followed by Shift left (62), and the string field (67) is
    // last.
    std::stable_sort(tabStops.begin(), tabStops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Chained in ascending pairs, a to b and then b to c, because each call places its second
    // widget directly after its first.
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
    // The first tab stop has the focus when the window first becomes active.
    if (!tabStops.empty())
        tabStops.front().second->setFocus();

    // The form owns the menu and the menu owns its action. They are only built here; no signal is
    // connected and nothing is shown.
    popForm = new QMenu(form);
    popForm->setObjectName(QStringLiteral("popForm"));
    // A QMenu does not show its actions' tooltips unless told to.
    popForm->setToolTipsVisible(true);
    popStayOnTop = new QAction(QStringLiteral("Stay on top"), popForm);
    popStayOnTop->setObjectName(QStringLiteral("popStayOnTop"));
    popStayOnTop->setToolTip(QStringLiteral("Stay on top"));
    popStayOnTop->setCheckable(true);
    popStayOnTop->setChecked(false);
    popForm->addAction(popStayOnTop);
}

} // namespace orlet
