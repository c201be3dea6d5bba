// The real main form, driven offscreen as a user would: every view after every action, the click
// count per refresh, and the guard flags.
#include "click/clickplayer.h"
#include "shell/edit.h"
#include "shell/glyphbutton.h"
#include "shell/labelbox.h"
#include "shell/skinimage.h"
#include "shell/spinbutton.h"
#include "shell/spinedit.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace orlet;

namespace {

// Converts byte by byte with the length given, so a NUL inside the text would survive and each
// byte becomes one character. The string view is compared through FromCodePage instead, because
// bytes 80..9F do not read as Latin-1 there.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

// The tests share one fixture: start() fills the clipboard and builds the form, the test drives it
// by key, mouse and focus events or by calling a handler directly, and expectViews() compares the
// fields with the formatters' texts. Click counts are differences around one action, which shows
// how many refreshes it ran as well as where it ended.
class TestUiForm : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmOrlet> form;

    // A fresh window started with this clipboard text (none for a null string).
    TfrmOrlet& start(const QString& clipboard = QString())
    {
        // Tests isNull, not isEmpty: a null string clears the clipboard, while "" puts an empty
        // text on it. The rows "none" and "empty" of startsFromClipboard need the two kept apart.
        // Either way the clipboard is ready before the form exists, since the form takes its start
        // value from it.
        if (clipboard.isNull())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(clipboard);
        // When a test calls start() twice, the new form is built before the assignment destroys
        // the old one, so both exist for a moment.
        form = std::make_unique<TfrmOrlet>();
        form->show();
        form->activateWindow();
        // Focus checks and field commits depend on the window being active. QVERIFY leaves by a
        // plain return and cannot be used in a function that returns a reference, so a failure is
        // only logged and the test's own checks decide.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("window not active");
        return *form;
    }

    // Runs up from the form's creation. startsFromClipboard compares the total itself; the other
    // tests subtract a count taken just before the action.
    int clicks() const { return form->click()->starts(); }

    // Every view shows exactly its formatter's text of the value, and the flags are down.
    void expectViews(std::int32_t v)
    {
        // A failed QCOMPARE returns from this helper alone: the test is marked failed, but its
        // next statements still run.
        TfrmOrlet& f = *form;
        QCOMPARE(f.value(), v);
        // The index of a box is its bit number: for 32 just boxes[5] is checked. The cast to
        // unsigned keeps the shift from dragging in copies of the sign bit.
        for (int bit = 0; bit < 32; ++bit)
            QCOMPARE(f.boxes[bit]->isChecked(), bool((std::uint32_t(v) >> bit) & 1));
        // Edit k shows bits 4k to 4k+3, the multiplication binding before the shift. For F0, k = 0
        // gives 0 and k = 1 gives 15.
        for (int k = 0; k < 8; ++k)
            QCOMPARE(f.nibbleEdits[k]->text(), Q(NibbleText((std::uint32_t(v) >> 4 * k) & 15)));
        // Eight digits is the full width of 32 bits, so 42 shows as 0000002A. Below, binary takes
        // 32 digits and octal 11, whose 33 bits are one more than the value has.
        QCOMPARE(f.edtHex->text(), Q(FormatHex(v, 8)));
        QCOMPARE(f.edtDecSigned->text(), Q(FormatSigned(v)));
        // The tooltip follows the value too, so a refresh that forgot it fails here even with the
        // right text in the field.
        QCOMPARE(f.edtDecSigned->toolTip(), Q(FormatSigned16(v)));
        QCOMPARE(f.edtDecUnsigned->text(), Q(FormatUnsigned(v)));
        QCOMPARE(f.edtOct->text(), Q(FormatOct(v, 11)));
        QCOMPARE(f.edtBin->text(), Q(FormatBin(v, 32)));
        // Uses the form's own separator, so this check holds for whichever one is set. The tests
        // that type "1.5" and expect "1,5" to be rejected do need it to be a point.
        QCOMPARE(f.edtFloat->text(), Q(FormatSingle(v, f.decimalSeparator())));
        QCOMPARE(f.edtString->text(), FromCodePage(FormatAscii(v)));
        // Read once the action has returned, so a nested refresh that left a flag raised is caught
        // even when the texts are right.
        QVERIFY(!f.updatingBits());
        QVERIFY(!f.updatingNibbles());
    }

    // Replaces a field's text as typing would, leaving the focus in it.
    void type(QLineEdit* field, const QString& text)
    {
        // Taking the focus leaves the field that had it, which may commit that field. Selecting
        // the text makes the first key replace it. The keys arrive one by one, so "1A" stays
        // pending in edtHex after both, while edtDecSigned commits after each.
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
    }

private slots:
    // Qt Test calls this after each row, also after one that failed early, so no form with a
    // pending text or open popup reaches the next row.
    void cleanup() { form.reset(); }

    // The clicks column is 1 for a start value of 0 and 2 for another value, so it also tells a
    // rejected text from an accepted one.
    void startsFromClipboard_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("clicks");
        QTest::newRow("none") << QString() << 0 << 1;
        // This literal becomes an empty string that is not null, so start() sets it as text
        // instead of clearing the clipboard.
        QTest::newRow("empty") << "" << 0 << 1;
        QTest::newRow("255") << "255" << 255 << 2;
        QTest::newRow("$FF") << "$FF" << 255 << 2;
        QTest::newRow("0xff") << "0xff" << 255 << 2;
        QTest::newRow("spaces 255") << "   255" << 255 << 2;
        // Blanks are skipped before the number but not after it, and a tab does not count as a
        // blank: "   255" gives 255, while "255 " and a tab before 255 give 0.
        QTest::newRow("255 space") << "255 " << 0 << 1;
        QTest::newRow("255 CRLF") << "255\r\n" << 0 << 1;
        QTest::newRow("tab 255") << "\t255" << 0 << 1;
        // Above the signed maximum 2147483647, so it reads as 0 here. The unsigned field takes the
        // same text as -1.
        QTest::newRow("4294967295") << "4294967295" << 0 << 1;
        QTest::newRow("letters") << "abc" << 0 << 1;
        QTest::newRow("-1") << "-1" << -1 << 2;
        QTest::newRow("-2147483648") << "-2147483648" << int(0x80000000) << 2;
        // The length 7 is given because the literal holds a NUL, at which a plain conversion would
        // stop. Reading ends at that NUL, so the value is 12.
        QTest::newRow("12 NUL junk") << QString::fromLatin1("12\0junk", 7) << 12 << 2;
        // The literal is split because \012 in one piece would be a single octal escape, a line
        // feed. Joined this way it is three characters: NUL, 1 and 2.
        QTest::newRow("NUL first") << QString::fromLatin1("\0"
                                                          "12",
                                                          3)
                                   << 0 << 1;
    }
    void startsFromClipboard()
    {
        QFETCH(QString, clipboard);
        QFETCH(int, value);
        QFETCH(int, clicks);
        start(clipboard);
        expectViews(value);
        QCOMPARE(this->clicks(), clicks); // a first value other than 0 runs the nested refresh
        // The cast gives both sides the same type, which QCOMPARE needs. Other tests put the focus
        // back on this button when they want a field left without running a command, since focus
        // alone does not press it.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->btnPaste));
    }

    void pictureOnlyClipboardGivesZero()
    {
        // Starts from 77 so that the 0 expected below can only come from the paste.
        start("77");
        // The clipboard takes ownership of the data, so it is not deleted here. The picture's
        // pixels are left unset, as it matters only that the data has no text.
        auto* data = new QMimeData;
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(data);
        QTest::mouseClick(form->btnPaste, Qt::LeftButton);
        expectViews(0);
    }

    void copyAndPasteRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("all ones") << -1 << "-1";
        QTest::newRow("80000000") << int(0x80000000) << "-2147483648";
        QTest::newRow("7FFFFFFF") << 0x7FFFFFFF << "2147483647";
        QTest::newRow("zero") << 0 << "0";
    }
    void copyAndPasteRoundTrip()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        start(QString::number(value));
        // start() left the value's own text on the clipboard; replacing it makes the next
        // comparison prove that Copy wrote something.
        QGuiApplication::clipboard()->setText("junk");
        QTest::mouseClick(form->btnCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // Brings the value back to 0 without touching the clipboard, so the paste has to restore
        // it.
        form->btnResetClick();
        QTest::mouseClick(form->btnPaste, Qt::LeftButton);
        expectViews(value);
    }

    void pendingFieldCommitsBeforeCommand()
    {
        start();
        type(form->edtHex, "1");
        QCOMPARE(form->value(), 0); // pending until the field is left
        // The press first takes the focus from the field, which commits 1, and then NOT gives
        // FFFFFFFE. Had the command run on the old value 0, the result would be FFFFFFFF.
        QTest::mouseClick(form->btnNot, Qt::LeftButton);
        expectViews(int(0xFFFFFFFE));

        type(form->edtHex, "1A");
        // Hexadecimal 1A is 26. A copy made before the commit would have put -2 on the clipboard,
        // the value left by NOT.
        QTest::mouseClick(form->btnCopy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("26"));
        expectViews(26);
    }

    void bitBoxClick()
    {
        start();
        const int before = clicks();
        // The point is given because a check box reacts to clicks on its indicator and label,
        // which the default, the middle of the widget, may miss.
        QTest::mouseClick(form->boxes[5], Qt::LeftButton, {}, QPoint(8, 8));
        expectViews(32);
        QCOMPARE(clicks() - before, 2); // the signed text changed: one nested refresh
        // Bit 31 is the sign: 80000000 with bit 5 still set is -2147483648 + 32 = -2147483616. The
        // second click on box 5 then takes the 32 away again.
        QTest::mouseClick(form->boxes[31], Qt::LeftButton, {}, QPoint(8, 8));
        expectViews(int(0x80000020));
        QCOMPARE(form->edtDecSigned->text(), QString("-2147483616"));
        QTest::mouseClick(form->boxes[5], Qt::LeftButton, {}, QPoint(8, 8));
        expectViews(int(0x80000000));
    }

    void commands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("not 0") << "btnNot" << 0 << -1;
        // The right shift copies the sign bit: 80000000 becomes C0000000 and -1 stays -1. The left
        // shift below drops bit 31, so 80000000 becomes 0.
        QTest::newRow("shr 80000000") << "btnShiftRight" << int(0x80000000) << int(0xC0000000);
        QTest::newRow("shr -1") << "btnShiftRight" << -1 << -1;
        QTest::newRow("shr 1") << "btnShiftRight" << 1 << 0;
        QTest::newRow("shl 80000000") << "btnShiftLeft" << int(0x80000000) << 0;
        QTest::newRow("shl 40000000") << "btnShiftLeft" << 0x40000000 << int(0x80000000);
        QTest::newRow("reset") << "btnReset" << 1234 << 0;
    }
    void commands()
    {
        QFETCH(QString, button);
        QFETCH(int, before);
        QFETCH(int, after);
        start(QString::number(before));
        // The names in the table are Qt object names; the start value went in through the
        // clipboard as decimal text.
        QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
        expectViews(after);
    }

    void resetOfZeroClicksOnce()
    {
        start();
        const int before = clicks();
        QTest::mouseClick(form->btnReset, Qt::LeftButton);
        // A reset of 0 still refreshes once, but the signed text stays "0", so the nested refresh
        // that a changed text causes does not follow.
        QCOMPARE(clicks() - before, 1);
        expectViews(0);
    }

    void escapeDiscardsPendingText()
    {
        start("99");
        type(form->edtHex, "ABC");
        const int before = clicks();
        // Escape resets to 0: neither the old 99 nor the pending ABC (2748) remains. A commit of
        // ABC on the way would show as extra clicks in the count below.
        QTest::keyClick(form->edtHex, Qt::Key_Escape);
        expectViews(0);
        QCOMPARE(clicks() - before, 2); // one reset, whose signed text change nests once
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->edtHex));
    }

    void enterCommitsWithAnyModifier_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::NoModifier) << int(Qt::Key_Return);
        // The keypad key has its own code in Qt, and its events carry KeypadModifier, so a check
        // for Key_Return without modifiers would miss it.
        QTest::newRow("keypad Enter") << int(Qt::KeypadModifier) << int(Qt::Key_Enter);
        QTest::newRow("Shift+Return") << int(Qt::ShiftModifier) << int(Qt::Key_Return);
        QTest::newRow("Ctrl+Return") << int(Qt::ControlModifier) << int(Qt::Key_Return);
    }
    void enterCommitsWithAnyModifier()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        start();
        type(form->edtHex, "1f");
        QTest::keyClick(form->edtHex, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        expectViews(31);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->edtHex));
    }

    // Every row commits twice over, on fresh windows: by Enter (the focus stays) and by leaving.
    void fieldsCommitOnEnterAndExit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("enter");
        // Hexadecimal, octal and binary texts with a wrong character commit 0, as 0x1F, 182 and
        // 102 show, while the unsigned field reads the digits in front: 12abc is 12. Blanks around
        // a number are dropped, but in the string field they are bytes: " A " is 20 41 20. Eleven
        // octal sevens are 33 one bits, of which the low 32 stay, giving -1.
        const struct {
            const char* name;
            const char* field;
            const char* text;
            int value;
        } rows[] = {
            {"hex ff", "edtHex", "ff", 255},
            {"hex 0x1F", "edtHex", "0x1F", 0},
            {"hex blanks", "edtHex", " 12 ", 0x12},
            {"unsigned max", "edtDecUnsigned", "4294967295", -1},
            {"unsigned 12abc", "edtDecUnsigned", "12abc", 12},
            {"unsigned -1", "edtDecUnsigned", "-1", 0},
            {"oct 17", "edtOct", "17", 15},
            {"oct 182", "edtOct", "182", 0},
            {"oct all", "edtOct", "77777777777", -1},
            {"oct blanks", "edtOct", "  17 ", 15},
            {"bin 10", "edtBin", "10", 2},
            {"bin 102", "edtBin", "102", 0},
            {"bin blanks", "edtBin", " 101 ", 5},
            {"float 1.5", "edtFloat", "1.5", 0x3FC00000},
            {"float -0", "edtFloat", "-0", int(0x80000000)},
            {"string AB", "edtString", "AB", 0x4142},
            {"string [CR][LF]", "edtString", "[CR][LF]", 0x0D0A},
            {"string blank A blank", "edtString", " A ", 0x204120},
        };
        // Makes two rows of each entry, so the 18 entries give 36 rows, told apart by the suffix
        // of their names.
        for (const auto& row : rows) {
            QTest::addRow("%s, Enter", row.name) << row.field << row.text << row.value << true;
            QTest::addRow("%s, leaving", row.name) << row.field << row.text << row.value << false;
        }
    }
    void fieldsCommitOnEnterAndExit()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(bool, enter);
        // None of the expected values is 7, so a commit that did nothing cannot pass.
        start("7");
        auto* edit = form->findChild<QLineEdit*>(field);
        type(edit, text);
        QCOMPARE(form->value(), 7);
        // Both ways must end in the same value and differ in the focus: Enter keeps it in the
        // field, leaving hands it to the button.
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            form->btnPaste->setFocus(Qt::TabFocusReason); // leave the field
        expectViews(value);
        QCOMPARE(QApplication::focusWidget(), enter ? static_cast<QWidget*>(edit) : form->btnPaste);
    }

    void leavingUnchangedFieldCommitsOnce_data()
    {
        QTest::addColumn<QString>("field");
        // edtDecSigned is not listed because it commits while being typed in;
        // signedFieldCommitsEveryChange covers it.
        for (const char* f : {"edtHex", "edtDecUnsigned", "edtOct", "edtBin", "edtFloat", "edtString"})
            QTest::newRow(f) << f;
    }
    void leavingUnchangedFieldCommitsOnce()
    {
        QFETCH(QString, field);
        // The bytes 40 49 0F DB hold a control character and one above 7F, so the string field is
        // put to work as well. The float text must have enough digits to read back to exactly
        // these bits.
        start("1078530011"); // 40490FDB, pi as a single
        auto* edit = form->findChild<QLineEdit*>(field);
        edit->setFocus(Qt::TabFocusReason);
        const int before = clicks();
        form->btnPaste->setFocus(Qt::TabFocusReason);
        // Leaving commits even an untouched text, hence one click. The value and its signed text
        // stay the same, so no second one follows.
        QCOMPARE(clicks() - before, 1);
        expectViews(1078530011);
    }

    void focusLostToOtherWindowCommitsNothing()
    {
        start();
        type(form->edtHex, "5");
        QWidget other;
        other.show();
        // Here the focus goes because the whole window loses activation. That must not count as
        // leaving the field: the 5 stays pending and the value stays 0.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(form->value(), 0);
        QCOMPARE(form->edtHex->text(), QString("5"));
    }

    void rejectedFloatChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("abc") << "abc";
        QTest::newRow("1,5") << "1,5";
        QTest::newRow("INF") << "INF";
        // Beyond the largest single, about 3.4e38. Like the other rows it is refused outright,
        // where the whole-number fields would commit a 0.
        QTest::newRow("1e39") << "1e39";
    }
    void rejectedFloatChangesNothing()
    {
        QFETCH(QString, text);
        start("42");
        type(form->edtFloat, text);
        const int before = clicks();
        // Tries both ways of committing on one window, Enter and then leaving. Neither may start a
        // click, change another view or overwrite the refused text, which stays for the user to
        // correct.
        QTest::keyClick(form->edtFloat, Qt::Key_Return);
        form->btnPaste->setFocus(Qt::TabFocusReason);
        QCOMPARE(clicks(), before);
        QCOMPARE(form->value(), 42);
        QCOMPARE(form->edtFloat->text(), text);
        QCOMPARE(form->edtHex->text(), QString("0000002A"));
    }

    void nanAndNegativeZeroInFloatField()
    {
        // 7FC00000 is a NaN. Its text NAN is refused when read back, so leaving the untouched
        // field commits nothing and the bits survive, unlike in leavingUnchangedFieldCommitsOnce.
        start(QString::number(int(0x7FC00000)));
        QCOMPARE(form->edtFloat->text(), QString("NAN"));
        form->edtFloat->setFocus(Qt::TabFocusReason);
        const int before = clicks();
        form->btnPaste->setFocus(Qt::TabFocusReason);
        QCOMPARE(clicks(), before);
        QCOMPARE(form->value(), int(0x7FC00000));

        start("-2147483648"); // negative zero shows 0 and reads back as 0
        QCOMPARE(form->edtFloat->text(), QString("0"));
        form->edtFloat->setFocus(Qt::TabFocusReason);
        // Leaving an untouched field does change the value here: the text "0" reads as positive
        // zero, so 80000000 becomes 0.
        form->btnPaste->setFocus(Qt::TabFocusReason);
        expectViews(0);
    }

    void signedFieldCommitsEveryChange()
    {
        start();
        // A lone minus is no number yet. It commits at once as 0, and the field is rewritten to
        // "0".
        type(form->edtDecSigned, "-");
        QCOMPARE(form->edtDecSigned->text(), QString("0"));
        expectViews(0);
        // The field may be rewritten between keys, as the lone minus was. Leading zeros, and the
        // plus sign below, must still end in the number meant.
        type(form->edtDecSigned, "007");
        expectViews(7);
        type(form->edtDecSigned, "+12");
        expectViews(12);
        type(form->edtDecSigned, "2147483648"); // out of range: 0 as soon as it is typed
        expectViews(0);
    }

    // Each keystroke commits, and a text that is already canonical is not written back: the
    // cursor stays where the user types.
    void signedFieldKeepsCursor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCursor");
        // The cursor goes 1|00, 12|00, 123|00. Were it sent to the end after the first key, the 3
        // would land there and give 12003.
        QTest::newRow("23 after the 1 of 100") << "100" << 1 << "23"
                                               << "12300" << 3;
        QTest::newRow("minus before 5") << "5" << 0 << "-"
                                        << "-5" << 1;
        // The \b is sent as the Backspace key: it removes the 3 and leaves the cursor at 2,
        // between the 2 and the 4.
        QTest::newRow("backspace after the 3 of 12345") << "12345" << 3 << "\b"
                                                        << "1245" << 2;
    }
    void signedFieldKeepsCursor()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(int, expectedCursor);
        start(text);
        // The focus comes first and the cursor second, so whatever taking the focus does to the
        // cursor or selection is undone before the first key.
        form->edtDecSigned->setFocus(Qt::OtherFocusReason);
        form->edtDecSigned->setCursorPosition(cursor);
        QTest::keyClicks(form->edtDecSigned, typed);
        QCOMPARE(form->edtDecSigned->text(), expected);
        QCOMPARE(form->edtDecSigned->cursorPosition(), expectedCursor);
        expectViews(expected.toInt());
    }

    void signedFieldStepsWrap_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("after");
        // Steps wrap at both ends instead of stopping: one above 7FFFFFFF is 80000000, and one
        // below that is 7FFFFFFF again.
        QTest::newRow("up max") << 2147483647 << int(Qt::Key_Up) << int(0x80000000);
        QTest::newRow("down min") << int(0x80000000) << int(Qt::Key_Down) << 2147483647;
        QTest::newRow("up -1") << -1 << int(Qt::Key_Up) << 0;
    }
    void signedFieldStepsWrap()
    {
        QFETCH(int, before);
        QFETCH(int, key);
        QFETCH(int, after);
        start(QString::number(before));
        form->edtDecSigned->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->edtDecSigned, Qt::Key(key));
        expectViews(after);
    }

    void nibbleEdits()
    {
        start(QString::number(0xF0));
        // Index 1 is bits 4 to 7, the F of F0. The handlers take the sender as argument, so the
        // test can call them with any widget, also with ones they must ignore.
        Edit* n1 = form->nibbleEdits[1];
        SpinButton* b1 = form->nibbleButtons[1];
        form->btnL0UpClick(b1); // F up: 0, no carry into nibble 2
        expectViews(0x00);
        form->btnL0DownClick(b1); // 0 down: F
        expectViews(0xF0);
        form->btnL0UpClick(form->btnNot);                 // not a spin button: nothing
        form->btnL0UpClick(form->edtDecSigned->button()); // its field is no plain edit
        expectViews(0xF0);

        // Nibble fields commit on each change, with no Enter or leaving, so the views are checked
        // straight after every key.
        n1->setFocus(Qt::TabFocusReason);
        n1->selectAll();
        QTest::keyClicks(n1, "g"); // typed letters become capitals; G is no digit
        expectViews(0x00);
        n1->selectAll();
        QTest::keyClicks(n1, "a");
        expectViews(0xA0);
        n1->selectAll();
        QTest::keyClick(n1, Qt::Key_Delete); // an emptied field reads as 0
        expectViews(0x00);
    }

    void spinButtonPressFocusesItsNibble()
    {
        start();
        SpinButton* b3 = form->nibbleButtons[3];
        const int before = clicks();
        // The point is in the middle of the width and 4 pixels from the top, on the half that
        // counts up. Nibble 3 is bits 12 to 15, so one step from 0 gives 1000 hexadecimal.
        QTest::mouseClick(b3, Qt::LeftButton, {}, QPoint(b3->width() / 2, 4));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->nibbleEdits[3]));
        expectViews(0x1000);
        QCOMPARE(clicks() - before, 2);
    }

    void stringFieldKeepsEveryByte_data()
    {
        QTest::addColumn<int>("value");
        // The rows mix bytes from 80 to 9F, among them 81, 8D, 8F and 9D, which the code page
        // leaves unassigned, with DEL, zero bytes and leading zeros.
        QTest::newRow("80818D9F") << int(0x80818D9F);
        QTest::newRow("8F909DFF") << int(0x8F909DFF);
        QTest::newRow("7F000000") << 0x7F000000;
        QTest::newRow("000041E9") << 0x000041E9;
    }
    void stringFieldKeepsEveryByte()
    {
        QFETCH(int, value);
        start(QString::number(value));
        // Going in and out commits the shown text unchanged, so reading it must exactly undo the
        // formatting for each byte, including those shown as a name in brackets.
        form->edtString->setFocus(Qt::TabFocusReason);
        form->btnPaste->setFocus(Qt::TabFocusReason);
        expectViews(value);
    }

    // The characters of bytes 80..9F and a character beyond the 16-bit range, written out as
    // code points: pasted into the string field, committed, and shown again.
    void stringFieldCodePage_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // The first character lands in the highest byte: the four become 80, 8A, 9A and 9F in
        // turn.
        QTest::newRow("U+20AC U+0160 U+0161 U+0178")
            << QStringLiteral("\u20AC\u0160\u0161\u0178") << int(0x808A9A9F)
            << QStringLiteral("\u20AC\u0160\u0161\u0178");
        QTest::newRow("U+2122 U+0153 U+017E U+2026")
            << QStringLiteral("\u2122\u0153\u017E\u2026") << int(0x999C9E85)
            << QStringLiteral("\u2122\u0153\u017E\u2026");
        QTest::newRow("U+0081 U+008D U+008F U+009D, the unassigned bytes")
            << QStringLiteral("\u0081\u008D\u008F\u009D") << int(0x818D8F9D)
            << QStringLiteral("\u0081\u008D\u008F\u009D");
        // Two characters fill just the low two bytes. The upper two are 0 and come back as [NUL],
        // so the shown text is longer than the pasted one.
        QTest::newRow("U+00A0 U+00FF")
            << QStringLiteral("\u00A0\u00FF") << 0xA0FF << QStringLiteral("[NUL][NUL]\u00A0\u00FF");
        // A pair of surrogates: one character of the field's 20, and one byte, a question mark.
        QTest::newRow("19 letters and U+1F600")
            << QStringLiteral("ABCDEFGHIJKLMNOPQRS\U0001F600") << 0x5152533F << QStringLiteral("QRS?");
    }
    void stringFieldCodePage()
    {
        QFETCH(QString, pasted);
        QFETCH(int, value);
        QFETCH(QString, shown);
        start();
        QGuiApplication::clipboard()->setText(pasted);
        form->edtString->setFocus(Qt::TabFocusReason);
        form->edtString->selectAll();
        QTest::keySequence(form->edtString, QKeySequence(Qt::CTRL | Qt::Key_V));
        // Checked before the commit: the field must take the paste whole. In the last row that is
        // 21 16-bit units, which a limit of 20 counted in units would cut.
        QCOMPARE(form->edtString->text(), pasted);
        QTest::keyClick(form->edtString, Qt::Key_Return);
        // The last four characters make the value: from the 20 of the last row Q, R, S and the
        // question mark remain, 51 52 53 3F.
        QCOMPARE(form->value(), value);
        QCOMPARE(form->edtString->text(), shown);
    }

    void typedCharacterOutsideCodePageReadsAsQuestionMark()
    {
        start();
        form->edtString->setFocus(Qt::TabFocusReason);
        form->edtString->selectAll();
        // Built by hand because QTest::keyClicks goes through Latin-1, which has no U+4E2D. The
        // key code is 0 and the character travels in the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\u4e2d"));
        QApplication::sendEvent(form->edtString, &press);
        QTest::keyClick(form->edtString, Qt::Key_Return);
        expectViews('?');
    }

    void exitCopiesThenCloses()
    {
        start("-5");
        QTest::mouseClick(form->btnExit, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("-5"));
        // Closing merely hides the form; the fixture still owns it, so it can be asked here and is
        // destroyed in cleanup().
        QVERIFY(!form->isVisible());
    }

    // Another program takes the clipboard the moment ours is set: the command fails with the box,
    // the other program's text stays, Exit leaves the window open, and the next try works.
    // Where the clipboard comes with the focus, after the show: the first text to arrive is the
    // start value, unless the user has changed the value first.
    void lateStartValueYieldsToTheUser_data()
    {
        QTest::addColumn<bool>("userFirst");
        QTest::addColumn<int>("value");
        QTest::newRow("the text arrives first") << false << 77;
        QTest::newRow("the user clicked bit 0 first") << true << 1;
    }

    void lateStartValueYieldsToTheUser()
    {
        QFETCH(bool, userFirst);
        QFETCH(int, value);
        QGuiApplication::clipboard()->clear();
        // Built here instead of by start(), to pass a Wayland session and to show the window while
        // the clipboard is still empty.
        form = std::make_unique<TfrmOrlet>(nullptr, Session(Session::Kind::Wayland));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        if (userFirst)
            QTest::mouseClick(form->boxes[0], Qt::LeftButton);
        QGuiApplication::clipboard()->setText(QStringLiteral("77"));
        QTRY_COMPARE(form->value(), value);
        // In the second row the value is 1 from the start, so the comparison above passes at once.
        // This wait is what gives a late 77 the time to overwrite it.
        QTest::qWait(50); // and nothing changes it later
        expectViews(value);
    }

    void copyOvertakenByAnotherProgram_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("btnCopy") << QStringLiteral("btnCopy");
        QTest::newRow("btnExit") << QStringLiteral("btnExit");
    }

    // Both buttons copy first, so both must fail alike when the text is replaced, and both must
    // work on the second try.
    void copyOvertakenByAnotherProgram()
    {
        QFETCH(QString, button);
        start("-5");
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The handler has to cut its own connection, which is known only after connect() returns.
        // The shared pointer lets the lambda hold a place that is filled in afterwards.
        auto overtake = std::make_shared<QMetaObject::Connection>();
        *overtake = connect(clipboard, &QClipboard::dataChanged, this, [clipboard, overtake] {
            // Must come before setText, which emits dataChanged again and would call this handler
            // from within itself. It also makes the interference happen once, leaving the second
            // click undisturbed.
            disconnect(*overtake);
            clipboard->setText("other");
        });
        QStringList boxes;
        // The message box may run its own event loop and hold up the mouseClick below. A timer
        // still fires inside that loop and can press OK.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&boxes] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // The list of top-level widgets also holds hidden ones, so the visibility test
                // keeps a closed box from being counted again.
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    boxes << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        closer.start(10);
        auto* target = form->findChild<QAbstractButton*>(button);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton);
        QTRY_COMPARE(boxes, QStringList {"Cannot open clipboard."});
        QCOMPARE(clipboard->text(), QString("other"));
        // For btnExit this shows that a failed copy cancels the closing.
        QVERIFY(form->isVisible());
        expectViews(-5);

        QTest::mouseClick(target, Qt::LeftButton);
        // The count is still 1, so the second try brought no new box.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(clipboard->text(), QString("-5"));
    }

    void closeByWindowSystemCopiesNothing()
    {
        start("-5");
        QGuiApplication::clipboard()->setText("other");
        // Closes the window without the Exit button, so the copy that exitCopiesThenCloses expects
        // must not happen.
        form->close();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("other"));
    }

    // Whatever family the machine gives, every text the refresh writes shows whole: nothing is
    // scrolled off to the left when the cursor is at its end.
    void textsFitTheirFieldsInAnyFamily_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("form font") << QString();
        QTest::newRow("DejaVu Sans") << QStringLiteral("DejaVu Sans");
        QTest::newRow("DejaVu Serif") << QStringLiteral("DejaVu Serif");
    }
    void textsFitTheirFieldsInAnyFamily()
    {
        QFETCH(QString, family);
        start();
        if (family.isEmpty()) {
            // The layout's own size wherever its font fits: all but the hexadecimal field.
            for (QLineEdit* field :
                 {static_cast<QLineEdit*>(form->edtDecSigned), static_cast<QLineEdit*>(form->edtBin),
                  static_cast<QLineEdit*>(form->edtString)})
                QCOMPARE(field->font().pixelSize(), 21);
        } else {
            QFont other(family);
            other.setPixelSize(21);
            form->setFont(other);
            // family() gives the name asked for, not the face the system found, so this proves
            // that the form's font reached the field and not that the family is installed.
            QCOMPARE(form->edtBin->font().family(), family);
        }
        // Values whose texts are long or made of wide characters in some view.
        for (const char* value :
             {"-1", "0", "-2147483648", "-572662307", "-1145324613", "-406078408", "-2139095039",
              "-1024005767", "454761243", "286331153", "1465341783", "-1869574000", "-8388609"}) {
            // Paste writes all the views anew. For example, 1465341783 is 57575757, four capital W
            // in the string field, and -1 is 32 ones in the binary one.
            QGuiApplication::clipboard()->setText(QString::fromLatin1(value));
            QTest::mouseClick(form->btnPaste, Qt::LeftButton);
            // Makes sure the paste was accepted; otherwise the loop below would measure the texts
            // of the value before.
            QCOMPARE(QString::fromStdString(FormatSigned(form->value())), QString::fromLatin1(value));
            for (QLineEdit* field :
                 {static_cast<QLineEdit*>(form->edtHex), static_cast<QLineEdit*>(form->edtDecSigned),
                  static_cast<QLineEdit*>(form->edtDecUnsigned), static_cast<QLineEdit*>(form->edtOct),
                  static_cast<QLineEdit*>(form->edtBin), static_cast<QLineEdit*>(form->edtFloat),
                  static_cast<QLineEdit*>(form->edtString)}) {
                // A line edit scrolls to keep its cursor in sight, so with the cursor at the end a
                // text that is too wide pushes its beginning out on the left.
                field->setCursorPosition(int(field->text().size()));
                // Asks which character lies 4 pixels from the left edge: 0 if the text has not
                // scrolled, 3 if about three characters have gone.
                const int first = field->cursorPositionAt(QPoint(4, field->height() / 2));
                QVERIFY2(first == 0,
                         qPrintable(QStringLiteral("%1 scrolls \"%2\" by %3 characters")
                                        .arg(field->objectName(), field->text())
                                        .arg(first)));
            }
        }
    }

    // The prefix labels are disabled and take no presses: the skin behind them does.
    void prefixLabelsPassPressesToTheSkin_data()
    {
        QTest::addColumn<QString>("label");
        for (const char* name : {"lblStrPrefix", "lblDecPrefix", "lblHexPrefix", "lblOctPrefix",
                                 "lblBinPrefix", "lblFloatPrefix"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void prefixLabelsPassPressesToTheSkin()
    {
        QFETCH(QString, label);
        start();
        auto* box = form->findChild<QLineEdit*>(label);
        QVERIFY(box);
        QVERIFY(!box->isEnabled());

        const QPoint inside(10, 10);
        QTest::mousePress(box, Qt::RightButton, {}, inside);
        QTRY_VERIFY(form->popForm->isVisible());
        QCOMPARE(form->popForm->pos(), box->mapToGlobal(inside));
        // Hidden before the release, so that an open menu does not take the events of the drag
        // that follows.
        form->popForm->hide();
        QTest::mouseRelease(box, Qt::RightButton, {}, inside);

        const QPoint before = form->pos();
        QTest::mousePress(box, Qt::LeftButton, {}, inside);
        // Built by hand so that it names the left button as held, as a real drag does. The pointer
        // goes from (10, 10) to (40, 30), and the window must follow by (30, 20).
        QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(30, 20)),
                         QPointF(box->mapToGlobal(inside + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QTest::mouseRelease(box, Qt::LeftButton, {}, inside + QPoint(30, 20));
        QCOMPARE(form->pos(), before + QPoint(30, 20));
        QVERIFY(!form->popForm->isVisible());
    }

    void floatLabelShowsItsHint()
    {
        start();
        // Sent directly, so the test need not wait for the hover delay. The label is disabled and
        // must answer all the same.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), form->lblFloatPrefix->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->lblFloatPrefix, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Float 32bit precision (\u00B13.4\u00D710^38)"));
        QToolTip::hideText();
    }

    // Presses go through the window, which hands each to whatever lies under the pointer.
    void rightPressOpensPopupOnBackgroundOnly_data()
    {
        // Points are in the window's coordinates: the first lies on bare skin, the second inside
        // edtHex. A change of layout there has to be followed here.
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("opens");
        QTest::newRow("background") << QPoint(180, 280) << true;
        QTest::newRow("edtHex") << QPoint(340, 276) << false;
    }
    void rightPressOpensPopupOnBackgroundOnly()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, opens);
        start();
        QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, at);
        QCOMPARE(form->popForm->isVisible(), opens);
        form->popForm->hide();
        QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, at);
    }

    void stayOnTop()
    {
        start();
        QVERIFY(!form->popStayOnTop->isChecked());

        // Kept from before the first toggle, to compare afterwards. QWidget::setWindowFlags would
        // hide the form and might make a new window, so the hint has to reach this same one while
        // it stays visible.
        QWindow* window = form->windowHandle();
        form->popStayOnTop->trigger();
        QVERIFY(form->popStayOnTop->isChecked());
        QVERIFY(window->flags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->windowHandle(), window); // not re-created
        QVERIFY(form->isVisible());
        // The second trigger must take the hint off the window again, not just the tick off the
        // menu entry.
        form->popStayOnTop->trigger();
        QVERIFY(!form->popStayOnTop->isChecked());
        QVERIFY(!(window->flags() & Qt::WindowStaysOnTopHint));
    }
};

// Supplies main() with a QApplication. No platform is chosen here, unlike in the density test, so
// it comes from the environment of the run.
QTEST_MAIN(TestUiForm)
#include "tst_form.moc"
