// The stored form: every control where it belongs, with its texts, limits, focus and tab order,
// and every value text fully visible in its field.
#include "shell/edit.h"
#include "shell/glyphbutton.h"
#include "shell/labelbox.h"
#include "shell/skinimage.h"
#include "shell/spinbutton.h"
#include "shell/spinedit.h"
#include "shell/storedform.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtTest>

using namespace orlet;

namespace {

// Each test builds its own Form, so no text, focus or check state carries over from one test to
// the next. The constructor fills controls with pointers to widgets parented to widget, so those
// pointers are good only while this Form lives.
struct Form {
    QWidget widget;
    StoredForm controls;
    Form() { controls.setupUi(&widget); }
    // Searches the whole child tree by object name and type. It returns null when the name is
    // missing or the control is not a T, so a find<Edit> doubles as a type check.
    template <class T = QWidget> T* find(const QString& name) const { return widget.findChild<T*>(name); }
};

// Qt reports a focus widget only for an active window, so tests that read or move the focus call
// this first. A failed QVERIFY records the failure and returns from this helper only; the calling
// test carries on.
void Activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// The names in the order Tab must visit them, 22 in all. Bit boxes take focus by click only, and
// nibble arrows and label boxes take none, so they have no place here.
const QStringList TabStops
    = {"btnPaste",     "btnCopy",       "btnExit",        "btnNot",   "btnReset", "edtL0",
       "edtL1",        "edtL2",         "edtL3",          "edtH0",    "edtH1",    "edtH2",
       "edtH3",        "edtDecSigned",  "edtDecUnsigned", "edtHex",   "edtOct",   "edtBin",
       "btnShiftLeft", "btnShiftRight", "edtFloat",       "edtString"};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data
// supplies the rows for the slot of the same name. Most checks go one of two ways: through the
// StoredForm members, or by walking FormLayout() and finding each widget by its name. Comparing
// both with the same object names ties members, table and built widgets together.
class TestShellForm : public QObject {
    Q_OBJECT
private slots:
    void formSettings();
    void membersMatchNames();
    void everyControlFromTheTableIsBuilt();
    void prefixesBesideTheirFields_data();
    void prefixesBesideTheirFields();
    void nibbleRow();
    void accessibleNamesPresentAndDistinct();
    void tabOrderAndFirstFocus();
    void typingLimits_data();
    void typingLimits();
    void programTextsStayWhole();
    void labelBoxesTakeNoFocus();
    void pressCommitsFieldBeforeClick_data();
    void pressCommitsFieldBeforeClick();
    void popupMenu();
    void widestTextsFit_data();
    void widestTextsFit();
    void controlsInsideTheSkin();
};

void TestShellForm::formSettings()
{
    Form form;
    QWidget& w = form.widget;
    QCOMPARE(w.objectName(), QStringLiteral("frmOrlet"));
    QVERIFY(w.windowFlags() & Qt::Window);
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.windowTitle(), QStringLiteral("Orlet"));
    QCOMPARE(w.size(), QSize(FormWidth, FormHeight));
    QCOMPARE(w.font().pixelSize(), 21);
    // QFontInfo describes the font actually picked, while w.font() would only repeat the family
    // that was asked for, even if a substitute were drawn.
    QCOMPARE(QFontInfo(w.font()).family(), QStringLiteral("Tahoma")); // fonts-wine's file is found
    QCOMPARE(w.palette().color(QPalette::Window), w.palette().color(QPalette::Button));
    // The icon is checked only when its picture is among the built-in resources, so a build
    // without it still passes.
    if (QFile::exists(QStringLiteral(":/orlet.png")))
        QVERIFY(!w.windowIcon().isNull());
    // Every control shows the form's font.
    QCOMPARE(form.find<Edit>("edtHex")->font(), w.font());
}

void TestShellForm::membersMatchNames()
{
    Form form;
    const StoredForm& c = form.controls;
    // The array index is the bit number: boxes[5] must be named "b5" and show "5" as its hint.
    for (int bit = 0; bit < 32; ++bit) {
        QVERIFY(c.boxes[bit]);
        QCOMPARE(c.boxes[bit]->objectName(), QStringLiteral("b%1").arg(bit));
        QVERIFY(c.boxes[bit]->text().isEmpty());
        QCOMPARE(c.boxes[bit]->toolTip(), QString::number(bit));
        QCOMPARE(c.boxes[bit]->size(), QSize(16, 16));
        QCOMPARE(c.boxes[bit]->focusPolicy(), Qt::ClickFocus);
        QVERIFY(!c.boxes[bit]->isChecked());
    }
    // Listed from the least significant nibble up, so index k covers bits 4k to 4k+3: k = 0 is L0
    // with bits 0 to 3, and k = 4 is H0 with bits 16 to 19.
    const QStringList nibbles = {"L0", "L1", "L2", "L3", "H0", "H1", "H2", "H3"};
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(c.nibbleEdits[k]->objectName(), "edt" + nibbles[k]);
        QCOMPARE(c.nibbleButtons[k]->objectName(), "btn" + nibbles[k]);
        // The arrows take no focus themselves; focusControl must be the field of the same nibble,
        // or a press would be tied to the wrong one.
        QCOMPARE(c.nibbleButtons[k]->focusControl(), c.nibbleEdits[k]);
        QCOMPARE(c.nibbleButtons[k]->focusPolicy(), Qt::NoFocus);
        QCOMPARE(c.nibbleEdits[k]->text(), QStringLiteral("0"));
        QVERIFY(c.nibbleEdits[k]->upperCase());
        // The nibble's boxes sit above its field, most significant bit leftmost.
        QVERIFY(qAbs(c.boxes[4 * k + 3]->x() - c.nibbleEdits[k]->x()) <= 1);
        // Three steps of 16 pixels, the width of a box, so the four boxes touch without
        // overlapping. For k = 2, box 11 is leftmost and box 8 stands 48 pixels to its right.
        QCOMPARE(c.boxes[4 * k]->x(), c.boxes[4 * k + 3]->x() + 48);
    }
    // Pairs each remaining member with its expected object name, so two members swapped during
    // setup show up even when both widgets exist.
    const std::pair<QWidget*, const char*> named[] = {{c.edtHex, "edtHex"},
                                                      {c.edtDecSigned, "edtDecSigned"},
                                                      {c.edtDecUnsigned, "edtDecUnsigned"},
                                                      {c.edtOct, "edtOct"},
                                                      {c.edtBin, "edtBin"},
                                                      {c.edtFloat, "edtFloat"},
                                                      {c.edtString, "edtString"},
                                                      {c.lblStrPrefix, "lblStrPrefix"},
                                                      {c.lblDecPrefix, "lblDecPrefix"},
                                                      {c.lblHexPrefix, "lblHexPrefix"},
                                                      {c.lblOctPrefix, "lblOctPrefix"},
                                                      {c.lblBinPrefix, "lblBinPrefix"},
                                                      {c.lblFloatPrefix, "lblFloatPrefix"},
                                                      {c.btnPaste, "btnPaste"},
                                                      {c.btnCopy, "btnCopy"},
                                                      {c.btnExit, "btnExit"},
                                                      {c.btnShiftLeft, "btnShiftLeft"},
                                                      {c.btnNot, "btnNot"},
                                                      {c.btnShiftRight, "btnShiftRight"},
                                                      {c.btnReset, "btnReset"}};
    for (const auto& [widget, name] : named) {
        // Must come before the name is read: a member left unset would otherwise be dereferenced,
        // and the name in the message tells which one it is.
        QVERIFY2(widget, name);
        QCOMPARE(widget->objectName(), QString::fromLatin1(name));
    }
}

// The class each kind of table row becomes.
QString ClassOf(ControlKind kind)
{
    // The names carry the namespace because className() returns them that way. There is no default
    // case, which lets the compiler warn when a new ControlKind is not handled.
    switch (kind) {
    case ControlKind::LabelBox:
        return QStringLiteral("orlet::LabelBox");
    case ControlKind::Edit:
    case ControlKind::NibbleEdit:
        return QStringLiteral("orlet::Edit");
    case ControlKind::SpinEdit:
        return QStringLiteral("orlet::SpinEdit");
    case ControlKind::SpinButton:
        return QStringLiteral("orlet::SpinButton");
    case ControlKind::GlyphButton:
        return QStringLiteral("orlet::GlyphButton");
    case ControlKind::BitBox:
        return QStringLiteral("QCheckBox");
    }
    // Reached only for a value outside the cases above. The empty name matches no class, so the
    // comparison in the caller fails.
    return {};
}

void TestShellForm::everyControlFromTheTableIsBuilt()
{
    Form form;
    const auto& layout = FormLayout();
    // 13 value fields and prefixes, 7 glyph buttons, 16 nibble fields and arrows, and 32 bit
    // boxes: 68 rows. Adding or removing a control means changing this sum.
    QCOMPARE(layout.size(), std::size_t(13 + 7 + 16 + 32));
    QSet<QString> names;
    for (const ControlEntry& entry : layout) {
        // Names must be unique because the lookup below goes by name: with a duplicate, both rows
        // would find the same widget and the other would go unchecked.
        QVERIFY2(!names.contains(entry.name), qPrintable(entry.name));
        names.insert(entry.name);
        QWidget* control = form.find(entry.name);
        QVERIFY2(control, qPrintable(entry.name));
        // Compares the exact class. A qobject_cast would also accept a subclass, and so could not
        // tell a plain field from a more specialised one.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), ClassOf(entry.kind));
        QCOMPARE(control->geometry(), entry.geometry);
        QCOMPARE(control->toolTip(), entry.hint);
        QCOMPARE(control->parentWidget(), &form.widget);
        // Applies to rows that became some kind of line edit; for the others the cast gives null
        // and the stored text is not compared.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            QCOMPARE(edit->text(), entry.text);
        if (entry.kind == ControlKind::GlyphButton) {
            auto* button = qobject_cast<QPushButton*>(control);
            QVERIFY(button->text().isEmpty());
            QVERIFY2(!button->icon().isNull(), qPrintable(entry.glyph)); // the glyph resource was found
        }
        // No control overlaps another.
        for (const ControlEntry& other : layout) {
            // Both loops walk the same container by reference, so comparing addresses skips just
            // the row itself. Rectangles that merely touch, like neighbouring bit boxes, do not
            // intersect.
            if (&other != &entry)
                QVERIFY2(!entry.geometry.intersects(other.geometry),
                         qPrintable(entry.name + " " + other.name));
        }
    }
}

void TestShellForm::prefixesBesideTheirFields_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    const std::pair<const char*, const char*> pairs[]
        = {{"lblStrPrefix", "edtString"}, {"lblDecPrefix", "edtDecSigned"}, {"lblHexPrefix", "edtHex"},
           {"lblOctPrefix", "edtOct"},    {"lblBinPrefix", "edtBin"},       {"lblFloatPrefix", "edtFloat"}};
    // The label's name also serves as the row name, so a failure report shows which prefix is
    // misplaced.
    for (const auto& [label, field] : pairs)
        QTest::newRow(label) << QString::fromLatin1(label) << QString::fromLatin1(field);
}

// Each prefix reads as the start of its field's line: same middle, a few pixels to its left; the
// unsigned field follows the signed one on the same line.
void TestShellForm::prefixesBesideTheirFields()
{
    QFETCH(QString, label);
    QFETCH(QString, field);
    Form form;
    const QRect l = form.find(label)->geometry();
    const QRect f = form.find(field)->geometry();
    QCOMPARE(l.center().y(), f.center().y());
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A label ending at
    // pixel 53 and a field starting at 60 leave 60 - 53 - 1 = 6 free pixels.
    const int gap = f.left() - l.right() - 1;
    QVERIFY2(gap >= 4 && gap <= 8, qPrintable(QStringLiteral("gap %1").arg(gap)));
    // Only the signed row has a second field on its line, so the unsigned field is checked here
    // instead of in a row of its own.
    if (field == QLatin1String("edtDecSigned")) {
        const QRect u = form.find("edtDecUnsigned")->geometry();
        QCOMPARE(u.center().y(), f.center().y());
        // The first half rules out overlap and the second allows at most 8 free pixels, so the two
        // fields may even touch.
        QVERIFY(u.left() > f.right() && u.left() - f.right() - 1 <= 8);
    }
}

// The nibble fields in one row, nibble 7 leftmost, each with its arrows just right of it and its
// four bit boxes above it; the two halves of the value a wider gap apart.
void TestShellForm::nibbleRow()
{
    Form form;
    const StoredForm& c = form.controls;
    for (int k = 0; k < 8; ++k) {
        const QRect edit = c.nibbleEdits[k]->geometry();
        const QRect arrows = c.nibbleButtons[k]->geometry();
        // Nibble 0 is the reference for top and size; comparing every field with it keeps the
        // whole row level and equal.
        QCOMPARE(edit.top(), c.nibbleEdits[0]->y());
        QCOMPARE(edit.size(), c.nibbleEdits[0]->size());
        // Leaves exactly one free pixel: a field whose last pixel is 39 has its arrows starting at
        // 41.
        QCOMPARE(arrows.left(), edit.right() + 2);
        QVERIFY(qAbs(arrows.center().y() - edit.center().y()) <= 1);
        QVERIFY(c.boxes[4 * k]->geometry().bottom() < edit.top());
        QVERIFY(edit.top() - c.boxes[4 * k]->geometry().bottom() <= 8);
        // Nibble 0 is the rightmost, so it has no neighbour on its right to measure against.
        if (k > 0) {
            // Higher nibbles lie further left, so the gap runs from the arrows of nibble k to the
            // field of nibble k - 1. Arrows ending at pixel 99 and a field at 112 give 12.
            const int gap = c.nibbleEdits[k - 1]->x() - c.nibbleButtons[k]->geometry().right() - 1;
            // k = 4 is the step from H0 to L3, where the two halves of the value meet. A gap of 12
            // passes for any other k but fails there, and 30 does the reverse.
            const bool fits = k == 4 ? gap >= 20 && gap <= 40 : gap >= 10 && gap <= 15;
            QVERIFY2(fits, qPrintable(QStringLiteral("gap %1 left of nibble %2").arg(gap).arg(k - 1)));
        }
    }
}

void TestShellForm::accessibleNamesPresentAndDistinct()
{
    Form form;
    // Maps each accessible name to the control that used it first, so a clash can be reported with
    // both control names.
    QHash<QString, QString> seen;
    for (const ControlEntry& entry : FormLayout()) {
        const QString accessible = form.find(entry.name)->accessibleName();
        QVERIFY2(!accessible.isEmpty(), qPrintable(entry.name));
        QVERIFY2(!seen.contains(accessible),
                 qPrintable(entry.name + " and " + seen.value(accessible) + ": " + accessible));
        seen.insert(accessible, entry.name);
    }
    QCOMPARE(form.find("edtHex")->accessibleName(), QStringLiteral("Hexadecimal"));
}

void TestShellForm::tabOrderAndFirstFocus()
{
    Form form;
    Activate(&form.widget);
    // Nothing in the test sets the focus, so this shows where the form itself puts it when first
    // activated.
    QCOMPARE(QApplication::focusWidget(), form.find("btnPaste"));

    // Two full rounds of Tab: the stored order, then back to the start.
    QStringList visited;
    // The name is recorded before Tab is pressed, so the list opens with the control focused
    // first. After 44 presses the focus is back on btnPaste, which the Backtab step relies on.
    for (int i = 0; i < 2 * TabStops.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, TabStops + TabStops);

    // Backwards from the first comes the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtString"));
}

void TestShellForm::typingLimits_data()
{
    // The limits bind what the user types or pastes, not what the program sets: edtFloat takes 16
    // typed characters, yet programTextsStayWhole puts 21 into it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");
    QTest::newRow("edtDecUnsigned") << "edtDecUnsigned" << 10;
    QTest::newRow("edtHex") << "edtHex" << 8;
    QTest::newRow("edtBin") << "edtBin" << 32;
    QTest::newRow("edtOct") << "edtOct" << 16;
    QTest::newRow("edtFloat") << "edtFloat" << 16;
    QTest::newRow("edtString") << "edtString" << 20;
    QTest::newRow("edtL0") << "edtL0" << 1;
    QTest::newRow("edtH3") << "edtH3" << 1;
}

void TestShellForm::typingLimits()
{
    QFETCH(QString, name);
    QFETCH(int, limit);
    Form form;
    Edit* edit = form.find<Edit>(name);
    // The fields may already hold text, such as the "0" in a nibble field. Selecting it makes the
    // first key replace it; otherwise it would use up part of the limit.
    edit->selectAll();
    // Five keys more than fit: for edtHex 13 are sent and 8 must remain. The digit 1 is valid in
    // every number base tested here.
    QTest::keyClicks(edit, QString(limit + 5, u'1'));
    QCOMPARE(edit->text(), QString(limit, u'1'));

    // Zeros instead of ones, so the final comparison cannot pass on text left over from typing.
    // Pasted text must be cut to the limit, not refused as a whole.
    QGuiApplication::clipboard()->setText(QString(limit + 3, u'0'));
    edit->selectAll();
    QTest::keySequence(edit, QKeySequence::Paste);
    QCOMPARE(edit->text(), QString(limit, u'0'));
}

void TestShellForm::programTextsStayWhole()
{
    Form form;
    // Two characters in a field whose typing limit is 1. A plain QLineEdit with a maximum length
    // would cut text set by the program as well, so this guards the difference.
    form.controls.nibbleEdits[0]->setText(QStringLiteral(" F"));
    QCOMPARE(form.controls.nibbleEdits[0]->text(), QStringLiteral(" F"));
    form.controls.edtFloat->setText(QStringLiteral("-1.40129846432482E-45"));
    QCOMPARE(form.controls.edtFloat->text(), QStringLiteral("-1.40129846432482E-45"));
    QCOMPARE(form.controls.lblFloatPrefix->text(), QStringLiteral("Float"));

    // Typing into a nibble field that shows " F" goes in only over a selection.
    QTest::keyClicks(form.controls.nibbleEdits[0], QStringLiteral("c"));
    // The field already holds more than its limit, so the key is dropped and the text stays. Once
    // everything is selected, the key replaces it and arrives as a capital.
    QCOMPARE(form.controls.nibbleEdits[0]->text(), QStringLiteral(" F"));
    form.controls.nibbleEdits[0]->selectAll();
    QTest::keyClicks(form.controls.nibbleEdits[0], QStringLiteral("c"));
    QCOMPARE(form.controls.nibbleEdits[0]->text(), QStringLiteral("C"));
}

void TestShellForm::labelBoxesTakeNoFocus()
{
    Form form;
    Activate(&form.widget);
    // Taken after activation, so the loop can show that clicking and typing on a label leave the
    // focus on this very widget.
    QWidget* focused = QApplication::focusWidget();
    for (LabelBox* label : form.widget.findChildren<LabelBox*>()) {
        QVERIFY(!label->isEnabled());
        QVERIFY(label->isReadOnly());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        // The labels are disabled, so the Disabled colour group is the one painted. Base equal to
        // Button makes their background match the form instead of looking like an entry field.
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::Base),
                 label->palette().color(QPalette::Disabled, QPalette::Button));
        const QString before = label->text();
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::keyClicks(label, QStringLiteral("x"));
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(label->text(), before);
    }
}

void TestShellForm::pressCommitsFieldBeforeClick_data()
{
    // The rows cover different kinds of control: two glyph buttons, a bit box and a nibble's
    // arrows. The arrows matter most, since their own focus policy is NoFocus and the press still
    // has to take the focus from the hex field.
    QTest::addColumn<QString>("target");
    QTest::newRow("btnNot") << "btnNot";
    QTest::newRow("btnPaste") << "btnPaste";
    QTest::newRow("b5") << "b5";
    QTest::newRow("btnL1") << "btnL1";
}

void TestShellForm::pressCommitsFieldBeforeClick()
{
    QFETCH(QString, target);
    Form form;
    Activate(&form.widget);
    Edit* hex = form.controls.edtHex;
    hex->setFocus();
    QStringList order;
    // Both signals append to one list, so it records their order as well as how often each fired.
    connect(hex, &Edit::exited, hex, [&] { order << QStringLiteral("exited"); });
    QWidget* control = form.find(target);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::clicked, button, [&] { order << QStringLiteral("clicked"); });
    // The arrows announce a press on their upper half through upClick. It is logged under the same
    // word as a button's click, so one expected list serves every row.
    if (auto* spin = qobject_cast<SpinButton*>(control))
        connect(spin, &SpinButton::upClick, spin, [&] { order << QStringLiteral("clicked"); });
    // Four pixels below the top edge falls on the up arrow of a SpinButton and still lies inside
    // the ordinary buttons and the 16 pixel bit boxes.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() / 2, 4));
    // Exact equality also rejects a repeated signal: the field must be left once, before a single
    // click, so that a click handler sees the value already committed.
    QCOMPARE(order, QStringList({QStringLiteral("exited"), QStringLiteral("clicked")}));
    QVERIFY(!hex->hasFocus());
}

void TestShellForm::popupMenu()
{
    Form form;
    QMenu* menu = form.controls.popForm;
    QAction* item = form.controls.popStayOnTop;
    QVERIFY(menu && item);
    QCOMPARE(menu->objectName(), QStringLiteral("popForm"));
    QCOMPARE(menu->parentWidget(), &form.widget);
    QCOMPARE(item->objectName(), QStringLiteral("popStayOnTop"));
    QCOMPARE(item->text(), QStringLiteral("Stay on top"));
    QCOMPARE(item->toolTip(), QStringLiteral("Stay on top"));
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());
    // The menu holds this one action and nothing else.
    QCOMPARE(menu->actions(), QList<QAction*>({item}));
    // Not the form's context menu: only the background's right press opens it.
    QVERIFY(form.widget.actions().isEmpty());
    // Under ActionsContextMenu, Qt would itself open a menu of the widget's own actions on a right
    // press over the form.
    QVERIFY(form.widget.contextMenuPolicy() != Qt::ActionsContextMenu);
}

void TestShellForm::widestTextsFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Ones and zeros are both tried because in a proportional font equal length does not mean
    // equal width. The same goes for the [NUL] and [DEL] rows, each 20 characters long.
    QTest::newRow("binary ones") << "edtBin" << QString(32, u'1');
    QTest::newRow("binary zeros") << "edtBin" << QString(32, u'0');
    QTest::newRow("signed") << "edtDecSigned"
                            << "-2147483648";
    QTest::newRow("unsigned") << "edtDecUnsigned"
                              << "4294967295";
    QTest::newRow("octal") << "edtOct"
                           << "37777777777";
    QTest::newRow("hex") << "edtHex"
                         << "FFFFFFFF";
    // At 21 characters this is longer than anything that can be typed into the field, so the
    // typing limit says nothing about the width needed.
    QTest::newRow("float") << "edtFloat"
                           << "-1.40129846432482E-45";
    QTest::newRow("string") << "edtString"
                            << "[NUL][NUL][NUL][NUL]";
    QTest::newRow("string wide") << "edtString"
                                 << "[DEL][DEL][DEL][DEL]";
    QTest::newRow("nibble") << "edtH3"
                            << " F";
    QTest::newRow("nibble 8") << "edtL0"
                              << " 8";
}

void TestShellForm::widestTextsFit()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    Form form;
    form.widget.show();
    Edit* edit = form.find<Edit>(name);
    edit->setText(text);
    // Moves the cursor behind the last character without selecting, so that the cursor's position
    // marks where the text ends.
    edit->end(false);
    edit->grab(); // a paint lets the field scroll to keep its cursor in view, if it must
    const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->setCursorPosition(0);
    // Read without another paint, so it shares the scroll offset of the end position. If 150
    // pixels of text had scrolled in a 120 pixel field, the start would lie about 30 pixels too
    // far left and fail the check below.
    const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();

    // Rebuilds the frame description that a line edit gives its style, so the style can return the
    // area left for text inside the border.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    QRect usable = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // The arrows of a SpinEdit sit inside the field and cover its right end, so the room for text
    // stops one pixel before them.
    if (auto* spin = qobject_cast<SpinEdit*>(edit))
        usable.setRight(spin->button()->geometry().left() - 1);

    // Unscrolled: the first character starts inside the field, and the last ends before its edge.
    QVERIFY2(start >= usable.left(), qPrintable(QStringLiteral("start %1").arg(start)));
    QVERIFY2(end <= usable.right(), qPrintable(QStringLiteral("end %1 of %2").arg(end).arg(usable.right())));
    // Confirms that the two cursor positions really span the whole text; the one pixel of slack
    // allows for rounding.
    QVERIFY(end - start >= edit->fontMetrics().horizontalAdvance(text) - 1);
}

// The skin is drawn apart from the table: each control lies inside its outline with room to spare,
// the knob's buttons by 4 pixels, every other control by more.
void TestShellForm::controlsInsideTheSkin()
{
    const QImage skin(QStringLiteral(":/skin.bmp"));
    if (skin.isNull())
        QSKIP("the skin picture is not built in");
    // Control geometry and outline can be compared only if the picture is drawn at the form's own
    // size, one pixel to one pixel.
    QCOMPARE(skin.size(), QSize(FormWidth, FormHeight));
    const QRegion outline = SkinImage::outlineOf(skin);
    for (const ControlEntry& entry : FormLayout()) {
        const int margin = entry.kind == ControlKind::GlyphButton ? 4 : 8;
        // Grows the rectangle on all four sides: with a margin of 4, a 20 by 20 button needs a
        // clear area of 28 by 28.
        const QRect room = entry.geometry.adjusted(-margin, -margin, margin, margin);
        // Subtracting the outline leaves the part of the area that sticks out, so empty means
        // wholly inside, even along a curved edge. QRegion::contains() with a rectangle would not
        // do, as it is true for a mere overlap.
        QVERIFY2((QRegion(room) - outline).isEmpty(), qPrintable(entry.name));
    }
}

QTEST_MAIN(TestShellForm)
#include "tst_form.moc"
