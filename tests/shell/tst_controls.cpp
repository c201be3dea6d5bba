// The control layer: typing limits, the exit and key signals, the signed field's stepping, the
// spin arrows' repeat and focus, the glyph buttons.
#include "shell/edit.h"
#include "shell/glyphbutton.h"
#include "shell/spinbutton.h"
#include "shell/spinedit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace orlet;

namespace {

// Keyboard focus exists only in the active window, so tests that call hasFocus() or count real
// focus moves come through here first. QVERIFY waits for the window system and needs a function
// returning void.
void Activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// A window with two edits, as the form has many: focus can move between them.
struct TwoEdits {
    // Declared first because the edits take its address as their parent while the members are
    // initialised. The window owns both edits and deletes them, so the raw pointers need no
    // cleanup.
    QWidget window;
    Edit* first = new Edit(&window);
    Edit* second = new Edit(&window);
    TwoEdits()
    {
        // Without a layout both edits would sit at the same place in the window. The pointer to
        // the layout can be dropped, since the window it was built on owns it.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
    }
};

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table of rows for the slot it is named after, which then runs once per row.
class TestShellControls : public QObject {
    Q_OBJECT
private slots:
    void typingIsLimited_data();
    void typingIsLimited();
    void keysOfEveryKindAreLimited_data();
    void keysOfEveryKindAreLimited();
    void pasteIsLimited_data();
    void pasteIsLimited();
    void contextMenuPasteIsLimited();
    void dropAndInputMethodAreLimited();
    void programTextIsNeverCut();
    void exitedOnlyForMovesInsideTheWindow_data();
    void exitedOnlyForMovesInsideTheWindow();
    void exitedWhenFocusMovesToAnotherControl();
    void keyDownComesBeforeTheFieldReacts();

    void spinEditSteps_data();
    void spinEditSteps();
    void spinEditKeysAndArrowsStep();

    void spinButtonQuickClickStepsOnce();
    void spinButtonReleasedOutsideDoesNothing();
    void spinButtonRepeats();
    void spinButtonRepeatPausesOffTheArrow();
    void spinButtonNeverTakesFocus();

    void glyphKeyColourIsTransparent();
    void glyphButtonTakesFocusBeforeClick();
};

void TestShellControls::typingIsLimited_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("selected"); // characters selected from the start
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // Twelve characters are typed one by one; the first eight go in and the other four are
    // dropped.
    QTest::newRow("hex field takes 8 of 12") << 8 << false << "" << 0 << "123456789abc"
                                             << "12345678";
    // The program has put two characters into a field limited to one, so there is no room at all:
    // the key is refused and the long text stays as it was.
    QTest::newRow("full nibble refuses") << 1 << true << " F" << 0 << "7"
                                         << " F";
    // The selected characters don't count against the limit, because the key replaces them: 2 - 2
    // = 0 remain, so one more fits.
    QTest::newRow("nibble over whole text") << 1 << true << " F" << 2 << "a"
                                            << "A";
    QTest::newRow("nibble upper case") << 1 << true << "" << 0 << "bc"
                                       << "B";
    QTest::newRow("lower case kept") << 20 << false << "" << 0 << "abc"
                                     << "abc";
    // "a" replaces the selected "12" and gives "a34", "b" fills the fourth place to give "ab34",
    // and "c" is refused.
    QTest::newRow("over part of the text") << 4 << false << "1234" << 2 << "abc"
                                           << "ab34";
    // A limit of 0 means no limit, not a field that takes nothing: all 40 digits go in.
    QTest::newRow("no limit") << 0 << false << "" << 0 << "0123456789012345678901234567890123456789"
                              << "0123456789012345678901234567890123456789";
}

void TestShellControls::typingIsLimited()
{
    QFETCH(int, limit);
    QFETCH(bool, upperCase);
    QFETCH(QString, start);
    QFETCH(int, selected);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    Edit edit;
    edit.setInputLimit(limit);
    edit.setUpperCase(upperCase);
    // The text has to be set before the selection, because setText() drops any selection.
    edit.setText(start);
    edit.setSelection(0, selected);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), expected);
}

// The stock field inserts more than printable characters (format characters, pairs of
// surrogates); each must still count against the limit, as one character.
void TestShellControls::keysOfEveryKindAreLimited_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // One character outside the basic plane, which QString stores as two UTF-16 units. A limit
    // that compared QString::size() would count it as two.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("soft hyphen into a full field") << "12345678" << QString(QChar(0xAD)) << "12345678";
    QTest::newRow("zero-width space into a full field") << "12345678" << QString(QChar(0x200B)) << "12345678";
    QTest::newRow("emoji into a full field") << "12345678" << emoji << "12345678";
    // Seven characters and the emoji make 8, which just fits, although size() of the result is 9.
    // The pair must go in whole or not at all, never as half a surrogate pair.
    QTest::newRow("emoji into the last place") << "1234567" << emoji << "1234567" + emoji;
    QTest::newRow("euro into the last place")
        << "1234567" << QString(QChar(0x20AC)) << QString::fromUtf8("1234567\u20AC");
}

void TestShellControls::keysOfEveryKindAreLimited()
{
    QFETCH(QString, start);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Edit edit;
    edit.setInputLimit(8);
    edit.setText(start);
    edit.end(false);
    // The key code is 0, so only the event's text says what would be inserted. A limit that looked
    // at key codes would miss these characters.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
    QApplication::sendEvent(&edit, &press);
    QCOMPARE(edit.text(), expected);
}

void TestShellControls::pasteIsLimited_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Ctrl+V") << QKeySequence(Qt::CTRL | Qt::Key_V);
    QTest::newRow("Shift+Insert") << QKeySequence(Qt::SHIFT | Qt::Key_Insert);
}

void TestShellControls::pasteIsLimited()
{
    QFETCH(QKeySequence, keys);
    // Twelve letters, more than the field can take, so the paste has to be shortened rather than
    // refused as a whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdefghijkl"));

    Edit edit;
    edit.setInputLimit(8);
    edit.setUpperCase(true);
    edit.setText(QStringLiteral("12"));
    edit.setSelection(0, 1); // "1" is replaced: 2 - 1 + 7 = 8
    // One character stays, which leaves room for 8 - 1 = 7: "abcdefg" is put into upper case and
    // takes the place of "1", in front of the "2".
    QTest::keySequence(&edit, keys);
    QCOMPARE(edit.text(), QStringLiteral("ABCDEFG2"));

    QTest::keySequence(&edit, keys); // full: nothing more goes in
    QCOMPARE(edit.text(), QStringLiteral("ABCDEFG2"));
}

void TestShellControls::contextMenuPasteIsLimited()
{
    // Filled before the menu opens: the stock menu enables Paste according to the clipboard, and
    // trigger() does nothing on a disabled action.
    QGuiApplication::clipboard()->setText(QStringLiteral("123456"));
    Edit edit;
    edit.setInputLimit(3);
    edit.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    // The menu has to open without blocking, because sendEvent() must return before the test can
    // find it as a child of the field.
    QApplication::sendEvent(&edit, &event);

    QMenu* menu = edit.findChild<QMenu*>();
    QVERIFY(menu);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // Compared by its beginning, since the stock text may carry the shortcut after the label.
        // Looking it up in the QLineEdit context finds the entry in a translated program too.
        if (action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
            paste = action;
    }
    QVERIFY(paste);
    paste->trigger();
    QCOMPARE(edit.text(), QStringLiteral("123"));
    // An open popup grabs the mouse and keyboard, which would disturb the tests that follow.
    menu->close();
}

void TestShellControls::dropAndInputMethodAreLimited()
{
    // Qt delivers drops only from a running drag; the handler is called as that delivery would.
    struct DropEdit : Edit {
        using Edit::dropEvent;
    } edit;
    edit.setInputLimit(4);
    edit.setUpperCase(true);
    edit.setText(QStringLiteral("1"));
    edit.show();

    QMimeData data;
    data.setText(QStringLiteral("abcdef"));
    // The drop point decides where the text goes in. Five pixels from the right edge is well past
    // the single "1", so the text lands after it, and 4 - 1 = 3 letters fit.
    QDropEvent drop(QPointF(edit.width() - 5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    edit.dropEvent(&drop);
    QCOMPARE(edit.text(), QStringLiteral("1ABC"));
    QVERIFY(drop.isAccepted());

    edit.setText(QStringLiteral("12"));
    edit.setCursorPosition(2);
    // An input method hands over its whole string in one event without key presses, so this path
    // must be shortened by itself: 4 - 2 = 2 places are left, for "XY".
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("xyz"));
    QApplication::sendEvent(&edit, &commit);
    QCOMPARE(edit.text(), QStringLiteral("12XY"));
}

// The limit applies to what the user enters, not to setText(). QLineEdit's own maxLength would not
// do, as it also cuts text set by the program: here 2 characters against a limit of 1, and 21
// against 16.
void TestShellControls::programTextIsNeverCut()
{
    Edit nibble;
    nibble.setInputLimit(1);
    nibble.setText(QStringLiteral(" F"));
    QCOMPARE(nibble.text(), QStringLiteral(" F"));

    Edit single;
    single.setInputLimit(16);
    single.setText(QStringLiteral("-1.40129846432482E-45"));
    QCOMPARE(single.text(), QStringLiteral("-1.40129846432482E-45"));
}

void TestShellControls::exitedOnlyForMovesInsideTheWindow_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("exits");
    QTest::newRow("tab") << Qt::TabFocusReason << true;
    QTest::newRow("backtab") << Qt::BacktabFocusReason << true;
    QTest::newRow("mouse") << Qt::MouseFocusReason << true;
    QTest::newRow("other") << Qt::OtherFocusReason << true;
    // In this row and the next the focus leaves the field only for a while: it stays the focus
    // widget of its window, so the user has not finished with it.
    QTest::newRow("window switch") << Qt::ActiveWindowFocusReason << false;
    QTest::newRow("popup") << Qt::PopupFocusReason << false;
}

void TestShellControls::exitedOnlyForMovesInsideTheWindow()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, exits);
    Edit edit;
    QSignalSpy exited(&edit, &Edit::exited);
    // Sent by hand to a field that was never shown, so the reason is the only thing that differs
    // between the rows.
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(&edit, &out);
    QCOMPARE(exited.count(), exits ? 1 : 0);
}

void TestShellControls::exitedWhenFocusMovesToAnotherControl()
{
    TwoEdits form;
    Activate(&form.window);
    form.first->setFocus();
    QSignalSpy exited(form.first, &Edit::exited);
    QTest::mouseClick(form.second, Qt::LeftButton);
    QVERIFY(form.second->hasFocus());
    QCOMPARE(exited.count(), 1);

    // Created only after the second edit has the focus, so it counts just the loss caused by Tab,
    // which moves on to the only other field of the window.
    QSignalSpy secondExited(form.second, &Edit::exited);
    QTest::keyClick(form.second, Qt::Key_Tab);
    QCOMPARE(secondExited.count(), 1);
}

void TestShellControls::keyDownComesBeforeTheFieldReacts()
{
    Edit edit;
    QStringList seen;
    connect(&edit, &Edit::keyDown, &edit, [&](int key, Qt::KeyboardModifiers modifiers) {
        // The text is read inside the handler, so each entry holds what the field contained at the
        // moment of the signal. "7" is seen with an empty field, the star with "7", Return with
        // "7*".
        seen << QStringLiteral("%1/%2/%3").arg(key).arg(int(modifiers)).arg(edit.text());
    });
    QTest::keyClick(&edit, Qt::Key_7);
    // Key code and text differ on purpose: the signal must report the key pressed, 8 with Shift,
    // while the field inserts the star.
    QKeyEvent star(QEvent::KeyPress, Qt::Key_8, Qt::ShiftModifier, QStringLiteral("*"));
    QApplication::sendEvent(&edit, &star);
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(seen,
             QStringList({QStringLiteral("%1/0/").arg(Qt::Key_7),
                          QStringLiteral("%1/%2/7").arg(Qt::Key_8).arg(int(Qt::ShiftModifier)),
                          QStringLiteral("%1/0/7*").arg(Qt::Key_Return)}));
    QCOMPARE(edit.text(), QStringLiteral("7*")); // the keys still reached the field
}

void TestShellControls::spinEditSteps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("expected");
    // The value wraps around at both ends of the signed 32-bit range instead of stopping there.
    QTest::newRow("2147483647 up") << "2147483647" << 1 << "-2147483648";
    QTest::newRow("-2147483648 down") << "-2147483648" << -1 << "2147483647";
    QTest::newRow("0 down") << "0" << -1 << "-1";
    QTest::newRow("-1 up") << "-1" << 1 << "0";
    QTest::newRow("blanks around") << "  41 " << 1 << "42";
    // Text that is not a number counts as 0, so one step up gives 1, and in the next row one step
    // down gives -1.
    QTest::newRow("lone minus") << "-" << 1 << "1";
    QTest::newRow("not a number") << "abc" << -1 << "-1";
}

void TestShellControls::spinEditSteps()
{
    QFETCH(QString, start);
    QFETCH(int, steps);
    QFETCH(QString, expected);
    SpinEdit edit;
    edit.setText(start);
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    edit.stepBy(steps);
    QCOMPARE(edit.text(), expected);
    // Exactly one change per step: clearing the field first and then writing the new number would
    // tell listeners twice.
    QCOMPARE(changed.count(), 1);
}

void TestShellControls::spinEditKeysAndArrowsStep()
{
    QWidget window;
    auto* other = new Edit(&window);
    auto* edit = new SpinEdit(&window);
    edit->setGeometry(0, 40, 154, 35);
    Activate(&window);
    // The focus starts elsewhere, and keyClick() delivers to the given widget without moving it.
    // The later hasFocus() check therefore shows that pressing the arrow brought the focus to the
    // field.
    other->setFocus();

    edit->setText(QStringLiteral("2147483647"));
    QSignalSpy changed(edit, &QLineEdit::textChanged);
    QSignalSpy keys(edit, &Edit::keyDown);
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("-2147483648"));
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->text(), QStringLiteral("2147483647"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(keys.count(), 2); // the owner still sees the keys

    // The arrows sit inside the field at the right; a press gives the field the focus.
    SpinButton* arrows = edit->button();
    QVERIFY(edit->rect().contains(arrows->geometry()));
    QVERIFY(arrows->geometry().left() > edit->width() / 2);
    // Two pixels from the top hits the upper arrow, and two from the bottom the lower one. From
    // the largest value, up wraps to the smallest and down goes back.
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, 2));
    QCOMPARE(edit->text(), QStringLiteral("-2147483648"));
    QVERIFY(edit->hasFocus());
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, arrows->height() - 2));
    QCOMPARE(edit->text(), QStringLiteral("2147483647"));
}

namespace {

// A nibble pair: the field and its arrows, with every arrow event counted.
struct NibblePair {
    QWidget window;
    Edit* other = new Edit(&window);
    Edit* edit = new Edit(&window);
    SpinButton* button = new SpinButton(&window);
    int ups = 0;
    int downs = 0;
    NibblePair()
    {
        other->setGeometry(0, 0, 60, 33);
        edit->setGeometry(0, 40, 39, 33);
        button->setGeometry(40, 41, 20, 33);
        button->setFocusControl(edit);
        // Both handlers keep a pointer to this struct, so a pair must stay where it was built and
        // not be copied.
        QObject::connect(button, &SpinButton::upClick, [this] { ++ups; });
        QObject::connect(button, &SpinButton::downClick, [this] { ++downs; });
    }
    // Points in the button's own coordinates: it is 20 wide and 33 high, so x = 10 is the middle,
    // and 4 and 29 lie well inside the upper and lower halves.
    QPoint up() const { return {10, 4}; }
    QPoint down() const { return {10, 29}; }
};

} // namespace

void TestShellControls::spinButtonQuickClickStepsOnce()
{
    NibblePair pair;
    Activate(&pair.window);
    pair.other->setFocus();
    QTest::mouseClick(pair.button, Qt::LeftButton, {}, pair.up());
    QCOMPARE(pair.ups, 1);
    QVERIFY(pair.edit->hasFocus()); // the press moved the focus to the field
    QTest::mouseClick(pair.button, Qt::LeftButton, {}, pair.down());
    QCOMPARE(pair.downs, 1);
    // 550 ms is longer than the 400 ms before the first repeat, so a timer left running would have
    // raised one of the counts by now.
    QTest::qWait(SpinButton::FirstRepeatMs + 150); // the repeat stopped with the release
    QCOMPARE(pair.ups, 1);
    QCOMPARE(pair.downs, 1);
}

void TestShellControls::spinButtonReleasedOutsideDoesNothing()
{
    NibblePair pair;
    Activate(&pair.window);
    QTest::mousePress(pair.button, Qt::LeftButton, {}, pair.up());
    QTest::mouseMove(pair.button, pair.down()); // off the pressed arrow, onto the other one
    QTest::mouseRelease(pair.button, Qt::LeftButton, {}, pair.down());
    QTest::mousePress(pair.button, Qt::LeftButton, {}, pair.down());
    // x = 30 is beyond the 20 pixels of the button, at the height of the lower arrow: leaving
    // sideways cancels the click just as moving to the other arrow does.
    QTest::mouseMove(pair.button, QPoint(30, 29));
    QTest::mouseRelease(pair.button, Qt::LeftButton, {}, QPoint(30, 29));
    QCOMPARE(pair.ups, 0);
    QCOMPARE(pair.downs, 0);
}

void TestShellControls::spinButtonRepeats()
{
    NibblePair pair;
    Activate(&pair.window);
    QList<qint64> at;
    QElapsedTimer clock;
    connect(pair.button, &SpinButton::upClick, pair.button, [&] { at << clock.elapsed(); });
    // Started before the press, so the first time recorded can't come out shorter than the real
    // delay.
    clock.start();
    QTest::mousePress(pair.button, Qt::LeftButton, {}, pair.up());
    // Waits while events keep running, so the timer can fire. The clicks are due at about 400, 500
    // and 600 ms; the press itself gives none, or at[0] would be near 0.
    QTRY_COMPARE_WITH_TIMEOUT(at.size(), 3, 3000);
    QTest::mouseRelease(pair.button, Qt::LeftButton, {}, pair.up());
    QCOMPARE(at.size(), 4); // one more on release over the arrow
    QCOMPARE(pair.downs, 0);

    QVERIFY2(at[0] >= SpinButton::FirstRepeatMs, qPrintable(QString::number(at[0])));
    // Only the gaps between the three timed clicks are checked. The fourth click comes from the
    // release, whose moment has nothing to do with the repeat.
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = at[i] - at[i - 1];
        // 100 ms apart, clearly not the 400 ms of the first repeat (leeway for a busy machine).
        QVERIFY2(gap >= SpinButton::RepeatMs && gap < 300, qPrintable(QString::number(gap)));
    }
    QCOMPARE(SpinButton::FirstRepeatMs, 400);
    QCOMPARE(SpinButton::RepeatMs, 100);
}

// Like a held key: while the pointer is off the pressed arrow the repeat pauses, and it goes on
// when the pointer comes back.
void TestShellControls::spinButtonRepeatPausesOffTheArrow()
{
    NibblePair pair;
    Activate(&pair.window);
    QTest::mousePress(pair.button, Qt::LeftButton, {}, pair.up());
    QTest::mouseMove(pair.button, pair.down()); // still held, over the other arrow
    // 400 + 5 * 100 = 900 ms, long enough for several clicks if the repeat did not pause.
    QTest::qWait(SpinButton::FirstRepeatMs + 5 * SpinButton::RepeatMs);
    QCOMPARE(pair.ups, 0);
    QCOMPARE(pair.downs, 0);

    QTest::mouseMove(pair.button, pair.up());
    // Leaves room for either start after the return: even with the full first delay, two clicks
    // take about 400 + 100 = 500 ms of the 1000 allowed.
    QTRY_VERIFY_WITH_TIMEOUT(pair.ups >= 2, 10 * SpinButton::RepeatMs);
    QTest::mouseRelease(pair.button, Qt::LeftButton, {}, pair.up());
    QCOMPARE(pair.downs, 0);
}

void TestShellControls::spinButtonNeverTakesFocus()
{
    NibblePair pair;
    // With no field to pass the focus to, a press must leave it where it is, and the arrow must
    // still click.
    pair.button->setFocusControl(nullptr);
    Activate(&pair.window);
    pair.other->setFocus();
    QTest::mouseClick(pair.button, Qt::LeftButton, {}, pair.up());
    QCOMPARE(pair.ups, 1);
    QVERIFY(pair.other->hasFocus());
    QCOMPARE(pair.button->focusPolicy(), Qt::NoFocus);
}

void TestShellControls::glyphKeyColourIsTransparent()
{
    // This format has no alpha channel, so any transparency in the result must come from the key
    // colour.
    QImage glyph(16, 16, QImage::Format_RGB888);
    glyph.fill(Qt::white);
    glyph.setPixelColor(3, 4, QColor(200, 0, 0));
    glyph.setPixelColor(8, 8, QColor(255, 255, 254)); // near white is not the key

    const QImage shown = TransparentGlyph(glyph).toImage();
    QCOMPARE(shown.size(), QSize(16, 16));
    // Opposite corners, both white: the key is cleared across the picture, not just in one corner.
    QCOMPARE(qAlpha(shown.pixel(0, 15)), 0);
    QCOMPARE(qAlpha(shown.pixel(15, 0)), 0);
    QCOMPARE(shown.pixelColor(3, 4), QColor(200, 0, 0));
    QCOMPARE(shown.pixelColor(8, 8), QColor(255, 255, 254));
    // A null image gives a null pixmap, so a missing picture can be passed through.
    QVERIFY(TransparentGlyph(QImage()).isNull());

    GlyphButton button(glyph);
    QCOMPARE(button.size(), QSize(23, 22));
    QCOMPARE(button.iconSize(), QSize(16, 16));
    QVERIFY(button.text().isEmpty());
    QVERIFY(!button.icon().isNull());
}

void TestShellControls::glyphButtonTakesFocusBeforeClick()
{
    QWidget window;
    auto* field = new Edit(&window);
    // The picture plays no part here, so an empty image is enough.
    auto* button = new GlyphButton(QImage(), &window);
    button->move(0, 40);
    Activate(&window);
    field->setFocus();

    // Both handlers append to the same list, which shows their order: the field must report that
    // it was left before the button acts, so that work done on leaving is finished by then.
    QStringList order;
    connect(field, &Edit::exited, field, [&] { order << QStringLiteral("exited"); });
    connect(button, &QPushButton::clicked, button, [&] {
        order << (button->hasFocus() ? QStringLiteral("clicked with focus") : QStringLiteral("clicked"));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(order, QStringList({QStringLiteral("exited"), QStringLiteral("clicked with focus")}));
    QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
}

// Supplies a main() with a QApplication, which widgets, the clipboard and focus all need. The moc
// include below is required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestShellControls)
#include "tst_controls.moc"
