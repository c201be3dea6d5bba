// The real window under thousands of seeded random user actions. After each action every view
// that holds no pending text must show its formatter's text of the value, the guard flags must be
// down, and where the action's effect is plain (a box, a command, a commit, a paste, a spin step)
// the value must be the one it gives.
// ORLET_STRESS_SEED and ORLET_STRESS_ACTIONS choose another run; a failure names its seed.
#include "click/clickplayer.h"
#include "shell/edit.h"
#include "shell/glyphbutton.h"
#include "shell/spinbutton.h"
#include "shell/spinedit.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QtTest>

#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>

using namespace orlet;

namespace {

// U and S carry the value between signed and unsigned so that shifts and steps are done modulo
// 2^32, where overflow is defined. U(-1) is 0xFFFFFFFF, and S turns that back into -1.
std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t S(std::uint32_t v) { return static_cast<std::int32_t>(v); }

QString Hex(std::int32_t v) { return QString::asprintf("%08X", U(v)); }

// How a text is shown: a character per byte, for C1 controls, non-Latin scripts and emoji alike.
QString Shown(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            out += c;
        else
            out += QString::asprintf("\\u%04X", c.unicode());
    }
    return '"' + out + '"';
}

} // namespace

// Keeps a small model of the window beside the real one. act() sends the input events and works
// out the value they should leave, mismatch() compares the views with the form's value, and
// randomActions() runs the two in turn. pending and floatStaleAt tell mismatch() which text may
// differ for now, so an action that moves the focus or commits a field has to keep them up to
// date.
class TestUiStress : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmOrlet> form;
    // The one source of chance in the run. A draw added, dropped or moved shifts what comes after
    // it, so an old seed then gives other actions.
    std::mt19937 rng;
    quint32 seed = 0;
    std::deque<QString> recent; // the last actions, for the failure message

    // The one field whose typed text has not been committed yet, if any.
    QLineEdit* pending = nullptr;
    // A rejected float text stays until the next refresh: the click count it was left at.
    std::optional<int> floatStaleAt;
    // What an action saw wrong beyond the views and the value.
    QString actProblem;

    // Gives 0 to n - 1, both included, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // chance(15) is true for the draws 0 to 14, 15 out of 100.
    bool chance(int percent) { return pick(100) < percent; }

    // The order matters: randomText() uses a field's index here to choose its alphabet from own[].
    std::array<QLineEdit*, 6> commitOnExit() const
    {
        return {form->edtHex, form->edtDecUnsigned, form->edtOct,
                form->edtBin, form->edtFloat,       form->edtString};
    }
    bool commitsOnExit(QWidget* w) const
    {
        for (QLineEdit* f : commitOnExit())
            if (f == w)
                return true;
        return false;
    }
    // The fields that commit on exit, then the signed and nibble fields, which commit as they
    // change. act() casts the pointers to Edit without a check, so a field added here must be one.
    std::vector<QLineEdit*> textFields() const
    {
        const auto six = commitOnExit();
        std::vector<QLineEdit*> all(six.begin(), six.end());
        all.push_back(form->edtDecSigned);
        for (Edit* e : form->nibbleEdits)
            all.push_back(e);
        return all;
    }

    // The value the field's text commits to; empty when the float field rejects it.
    std::optional<std::int32_t> commitOf(QLineEdit* field) const
    {
        // The parsers work on code page bytes, so the text is converted first. The hex and string
        // fields are parsed untrimmed, the others trimmed; for the string field a blank is part of
        // the value.
        const std::string bytes = ToCodePage(field->text());
        if (field == form->edtHex)
            return ParseHexText(bytes);
        if (field == form->edtDecUnsigned)
            return ParseUnsigned(TrimText(bytes));
        if (field == form->edtOct)
            return ParseOct(TrimText(bytes), 0);
        if (field == form->edtBin)
            return ParseBin(TrimText(bytes), 0);
        if (field == form->edtFloat)
            return ParseSingle(TrimText(bytes), form->decimalSeparator());
        return ParseAscii(bytes);
    }

    // What leaving the focused field does to the value, before the action that moved the focus.
    std::int32_t leave(std::int32_t value)
    {
        // Call this before sending the event that moves the focus: it reads the focused widget and
        // its text as they are now. A field that was not edited is parsed too, since its text
        // counts as committed on exit.
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!field || !commitsOnExit(field))
            return value;
        pending = nullptr;
        const std::optional<std::int32_t> committed = commitOf(field);
        // Only the float field can reject its text. Noting the count before the action means that
        // a refresh caused by the action moves the count on, and mismatch() checks the float field
        // again.
        if (!committed && field == form->edtFloat)
            floatStaleAt = form->click()->starts();
        // A rejected text leaves the value as it was.
        return committed.value_or(value);
    }

    QString randomText(QLineEdit* field)
    {
        // In the order of commitOnExit(): hex, unsigned, octal, binary, float, string.
        static const QString own[] = {"0123456789ABCDEFabcdef", "0123456789+- ", "01234567", "01",
                                      "0123456789.,eE+- ",      "AZaz[]09 ~"};
        static const char* const names[] = {"[NUL]", "[CR]", "[LF]", "[TAB]", "[ESC]", "[US]", "[nul]", "[["};
        static const char16_t foreign[]
            = {u'\u0414', u'\u4E2D', u'\u03A9', u'\u20AC', u'\u00E9', u'\u0152', u'\uFFFD', u'\u2028'};
        // The signed field is not among the six and keeps this decimal alphabet.
        QString alphabet = own[1];
        const auto six = commitOnExit();
        for (std::size_t i = 0; i < six.size(); ++i)
            if (six[i] == field)
                alphabet = own[i];
        if (field != form->edtDecSigned && !commitsOnExit(field))
            alphabet = own[0]; // a nibble

        QString text;
        // One text in ten has a target of 1 to 40 characters, to get past the typing limits; the
        // others aim for 0 to 9, so an empty text is possible. The target can be overshot, as a
        // name or a surrogate pair adds several units at once: with a target of 3, "[NUL]" alone
        // gives 5.
        const int length = chance(10) ? 1 + pick(40) : pick(10);
        while (text.size() < length) {
            // Outside the string field the share for names falls through to the last branch, so
            // control characters get 14 draws in 100 there instead of 6.
            const int kind = pick(100);
            if (kind < 45)
                text += alphabet[pick(int(alphabet.size()))];
            else if (kind < 60)
                text += QChar(0x20 + pick(0x5F));
            else if (kind < 72)
                text += QChar(pick(256)); // any byte, controls and 0x80..0xFF included
            else if (kind < 82)
                text += QChar(foreign[pick(std::size(foreign))]);
            else if (kind < 86)
                text += QString::fromUtf16(u"\U0001F600"); // a surrogate pair
            else if (kind < 94 && field == form->edtString)
                text += names[pick(std::size(names))];
            else
                text += QChar(pick(0x20));
        }
        return text;
    }

    QString randomClipboard()
    {
        // Drawn before the form of the text is chosen, so it uses up a number even where the text
        // does not contain it. The whole 32-bit range is covered, negative values included.
        const std::int32_t v = S(rng());
        switch (pick(8)) {
        case 0:
            return QString::number(v);
        case 1:
            return "$" + QString::number(U(v), 16);
        case 2:
            return QString(pick(4), QChar(' ')) + "0x" + QString::number(U(v), 16).toUpper();
        case 3:
            return QString::number(v) + (chance(50) ? "\r\n" : " ");
        case 4:
            // A NUL inside the text: the paste action expects only what stands before it to count.
            return QString::number(v) + QChar(0) + "junk";
        case 5:
            // The unsigned reading goes beyond the signed range: -1 is written as 4294967295.
            return QString::number(U(v));
        case 6:
            return QStringLiteral("");
        default: {
            // Empty, never null: a null text is how the window sees an owner that does not answer.
            const QString text = randomText(form->edtString);
            return text.isNull() ? QStringLiteral("") : text;
        }
        }
    }

    // Each character as one key press carrying it as text, as a keyboard or an input method sends it.
    void typeInto(QWidget* w, const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            QString unit = text.mid(i, 1);
            // A surrogate pair goes out as one key press; the i++ skips its second half, which
            // would otherwise be sent again by itself.
            if (text[i].isHighSurrogate() && i + 1 < text.size())
                unit = text.mid(i++, 2);
            const ushort c = unit[0].unicode();
            // Qt's codes for letter keys are the capitals, so "a" is sent as Key_A with the text
            // "a". Blanks, controls and characters beyond ASCII get Key_unknown and are carried by
            // the text alone.
            const Qt::Key key
                = c > 0x20 && c < 0x7F ? Qt::Key(QChar(c).toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, w, key, unit, Qt::NoModifier);
        }
    }

    void clickField(QLineEdit* field)
    {
        // Left of the middle, clear of the signed field's own arrows.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 4, field->height() / 2));
    }

    // One arrow of a spin button: up is the top half.
    QPoint arrow(SpinButton* b, bool up) const
    {
        // The middle of each half, away from the border between them: at a height of 20, y is 5
        // for up and 15 for down.
        return QPoint(b->width() / 2, up ? b->height() / 4 : b->height() * 3 / 4);
    }

    // Runs one random action; returns the value it must leave, when that is plain.
    std::optional<std::int32_t> act(QString& what)
    {
        // The value and the focus are taken before any event is sent, since the action changes
        // both. An empty result tells the caller to check the views only. The ranges of kind below
        // are the weights of the actions, in percent.
        const std::int32_t value = form->value();
        QWidget* focus = QApplication::focusWidget();
        const int kind = pick(100);

        if (kind < 14) {
            const int bit = pick(32);
            what = QString("click b%1").arg(bit);
            // The focused field commits before the box toggles, so the bit is flipped in the
            // committed value: with 000000FF waiting in the hex field, a click on b0 must leave
            // 000000FE.
            const std::int32_t base = leave(value);
            QTest::mouseClick(form->boxes[bit], Qt::LeftButton, {}, QPoint(8, 8));
            return S(U(base) ^ (1u << bit));
        }
        if (kind < 36) {
            const auto fields = textFields();
            QLineEdit* field = fields[std::size_t(pick(int(fields.size())))];
            const bool paste = chance(15);
            const QString text = paste ? randomClipboard() : randomText(field);
            // The strings go into one arg() call, so that a "%2" in the random text is not taken
            // for a place marker.
            what = QString("%1 %2 into %3").arg(paste ? "paste" : "type", Shown(text), field->objectName());
            std::optional<std::int32_t> base = value;
            // If the field already has the focus, nothing is left: text typed into it earlier goes
            // on waiting and the value stays.
            if (focus != field)
                base = leave(value);
            clickField(field);
            if (chance(50))
                field->selectAll(); // what a double click or Ctrl+A does
            // Counted in code points, so that a surrogate pair is one character.
            const qsizetype before = field->text().toUcs4().size();
            if (paste) {
                QGuiApplication::clipboard()->setText(text);
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            } else {
                typeInto(field, text);
            }
            // Typing stops at the limit; text the program wrote may be longer and stays. (The
            // fields that commit as they change are rewritten at once, so only these keep it.)
            const int limit = static_cast<Edit*>(field)->inputLimit();
            const qsizetype length = field->text().toUcs4().size();
            // Text already over the limit passes if it did not grow. With a limit of 8, going from
            // 11 to 11 is accepted, from 8 to 9 or from 11 to 12 is not. A limit of 0 or less is
            // not checked.
            if (commitsOnExit(field) && limit > 0 && length > limit && length > before)
                actProblem = QString("%1 holds %2 characters, over its typing limit of %3")
                                 .arg(field->objectName())
                                 .arg(length)
                                 .arg(limit);
            if (commitsOnExit(field)) {
                pending = field;
                return base; // typed text waits for the field to be left
            }
            return std::nullopt; // the signed and nibble fields commit as they change
        }
        if (kind < 44) {
            auto* field = qobject_cast<QLineEdit*>(focus);
            // Without a focused text field there is nothing to press Enter in, so another action
            // is drawn in its place.
            if (!field)
                return act(what);
            const Qt::Key key = chance(70) ? Qt::Key_Return : Qt::Key_Enter;
            const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
            // Qt reports the Enter key of the number pad with the keypad modifier, so the event
            // sent has it too.
            const Qt::KeyboardModifiers mod
                = mods[pick(3)] | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            what = QString("Enter (%1) in %2").arg(int(mod)).arg(field->objectName());
            QTest::keyClick(field, key, mod);
            // The signed and nibble fields have committed already while they changed, so Enter
            // must leave the value alone.
            if (!commitsOnExit(field))
                return value;
            pending = nullptr;
            const std::optional<std::int32_t> committed = commitOf(field);
            if (!committed)
                floatStaleAt = form->click()->starts();
            return committed.value_or(value);
        }
        if (kind < 50) {
            const bool back = chance(40);
            what = back ? "Shift+Tab" : "Tab";
            const std::int32_t base = leave(value);
            // Qt delivers Shift+Tab as Key_Backtab with Shift held. With no focused widget the key
            // goes to the window itself.
            QTest::keyClick(focus ? focus : form.get(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            return base;
        }
        if (kind < 58) {
            const int k = pick(8);
            const bool up = chance(50);
            what = QString("nibble %1 arrow %2").arg(k).arg(up ? "up" : "down");
            const std::int32_t base = focus == form->nibbleEdits[k] ? value : leave(value);
            QTest::mouseClick(form->nibbleButtons[k], Qt::LeftButton, {}, arrow(form->nibbleButtons[k], up));
            const std::uint32_t n = (U(base) >> (4 * k)) & 15;
            // Adding 15 modulo 16 is a step down. The nibble wraps without a carry into its
            // neighbour: F0 with nibble 1 stepped up gives 00, not 100, and a step down from 0
            // gives F.
            const std::uint32_t stepped = (n + (up ? 1 : 15)) & 15;
            return S((U(base) & ~(15u << (4 * k))) | (stepped << (4 * k)));
        }
        if (kind < 63) {
            const bool up = chance(50);
            what = QString("signed arrow %1").arg(up ? "up" : "down");
            const std::int32_t base = focus == form->edtDecSigned ? value : leave(value);
            SpinButton* b = form->edtDecSigned->button();
            QTest::mouseClick(b, Qt::LeftButton, {}, arrow(b, up));
            // Adding 0xFFFFFFFF is subtracting 1 modulo 2^32. The ends wrap: up from 2147483647
            // gives -2147483648.
            return S(U(base) + (up ? 1u : 0xFFFFFFFFu));
        }
        if (kind < 64) {
            // A held arrow repeats on its own timer; how often depends on timing, so only the
            // views are checked.
            const bool nibble = chance(50);
            const int k = pick(8);
            SpinButton* b = nibble ? form->nibbleButtons[k] : form->edtDecSigned->button();
            const bool up = chance(50);
            const int ms = 50 + pick(600);
            what = QString("hold %1 arrow %2 for %3 ms")
                       .arg(nibble ? QString("nibble %1").arg(k) : "signed")
                       .arg(up ? "up" : "down")
                       .arg(ms);
            // Called for its bookkeeping only: the press moves the focus away, so pending and
            // floatStaleAt must be brought up to date though the result is not used.
            leave(value);
            QTest::mousePress(b, Qt::LeftButton, {}, arrow(b, up));
            QTest::qWait(ms);
            QTest::mouseRelease(b, Qt::LeftButton, {}, arrow(b, up));
            return std::nullopt;
        }
        if (kind < 67) {
            const bool up = chance(50);
            what = QString("key %1 in edtDecSigned").arg(up ? "Up" : "Down");
            const std::int32_t base = focus == form->edtDecSigned ? value : leave(value);
            clickField(form->edtDecSigned);
            QTest::keyClick(form->edtDecSigned, up ? Qt::Key_Up : Qt::Key_Down);
            return S(U(base) + (up ? 1u : 0xFFFFFFFFu));
        }
        if (kind < 71) {
            auto* field = qobject_cast<QLineEdit*>(focus);
            if (!field)
                return act(what);
            const bool backspace = chance(60);
            what = QString("%1 in %2").arg(backspace ? "Backspace" : "Delete", field->objectName());
            QTest::keyClick(field, backspace ? Qt::Key_Backspace : Qt::Key_Delete);
            if (commitsOnExit(field)) {
                // Marked as pending even if the key found nothing to delete; the value waits for
                // the commit.
                pending = field;
                return value;
            }
            return std::nullopt;
        }
        if (kind < 75) {
            const auto fields = textFields();
            QLineEdit* field = fields[std::size_t(pick(int(fields.size())))];
            what = "click " + field->objectName();
            // A click into the field that has the focus commits nothing, so its pending text stays
            // pending.
            const std::int32_t base = focus == field ? value : leave(value);
            clickField(field);
            return base;
        }
        if (kind < 87) {
            const int c = pick(4);
            // The switch below goes by this order.
            QWidget* buttons[] = {form->btnNot, form->btnShiftLeft, form->btnShiftRight, form->btnReset};
            what = "click " + buttons[c]->objectName();
            const std::int32_t base = leave(value);
            QTest::mouseClick(buttons[c], Qt::LeftButton);
            switch (c) {
            case 0:
                return ~base;
            case 1:
                // Shifted as unsigned, so the top bit simply drops out: 40000001 becomes 80000002.
                return S(U(base) << 1);
            case 2:
                // Shifted as signed, so the sign is kept: -8 gives -4, and -1 stays -1.
                return base >> 1;
            default:
                return 0;
            }
        }
        if (kind < 91) {
            what = "Escape";
            // No leave() here: whatever the focused field holds, the reset makes the value 0.
            QTest::keyClick(focus ? focus : form.get(), Qt::Key_Escape);
            pending = nullptr; // the reset's refresh overwrites what was typed
            return 0;
        }
        if (kind < 97) {
            const QString clip = randomClipboard();
            what = "Paste of " + Shown(clip);
            QGuiApplication::clipboard()->setText(clip);
            // The paste replaces the value, so what the field commits on the way does not matter,
            // only that it is no longer pending.
            leave(value);
            QTest::mouseClick(form->btnPaste, Qt::LeftButton);
            // "12", a NUL and "junk" must be read as "12".
            const qsizetype nul = clip.indexOf(QChar(0));
            return ParseInteger(ToCodePage(nul < 0 ? clip : clip.left(nul)), 0);
        }
        what = "Copy";
        // A known text that is no number, so that a Copy which writes nothing is noticed.
        QGuiApplication::clipboard()->setText("before");
        // The button takes the focus first, so the copy must hold the value after the commit, not
        // the one before it.
        const std::int32_t base = leave(value);
        QTest::mouseClick(form->btnCopy, Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        if (copied != QString::fromStdString(FormatSigned(base)))
            actProblem = "the clipboard holds " + Shown(copied);
        return base;
    }

    // The first view that does not show the value, or an empty text.
    QString mismatch() const
    {
        TfrmOrlet& f = *form;
        const std::int32_t v = f.value();
        // Looked at between actions, when no update is under way.
        if (f.updatingBits() || f.updatingNibbles())
            return "a guard flag is still set";
        for (int bit = 0; bit < 32; ++bit)
            if (f.boxes[bit]->isChecked() != bool((U(v) >> bit) & 1))
                return QString("b%1 is %2").arg(bit).arg(f.boxes[bit]->isChecked() ? "checked" : "clear");
        struct View {
            QLineEdit* field;
            std::string text;
        };
        std::vector<View> views = {
            {f.edtHex, FormatHex(v, 8)},           {f.edtDecSigned, FormatSigned(v)},
            {f.edtDecUnsigned, FormatUnsigned(v)}, {f.edtOct, FormatOct(v, 11)},
            {f.edtBin, FormatBin(v, 32)},          {f.edtString, FormatAscii(v)},
        };
        // A rejected text is excused only while the count is the one noted with it. After the next
        // refresh the field must show the value again.
        if (!floatStaleAt || *floatStaleAt != f.click()->starts())
            views.push_back({f.edtFloat, FormatSingle(v, f.decimalSeparator())});
        // Nibble 0 is the lowest four bits: for 1234ABCD it must show D, and nibble 7 must show 1.
        for (int k = 0; k < 8; ++k)
            views.push_back({f.nibbleEdits[k], NibbleText(int((U(v) >> (4 * k)) & 15))});
        for (const View& view : views) {
            if (view.field == pending)
                continue;
            // The formatters give code page bytes, the fields hold Unicode, so the expected text
            // is converted before the comparison.
            const QString want = FromCodePage(view.text);
            if (view.field->text() != want)
                return QString("%1 shows %2, not %3")
                    .arg(view.field->objectName(), Shown(view.field->text()), Shown(want));
        }
        if (f.edtDecSigned->toolTip() != QString::fromStdString(FormatSigned16(v)))
            return "the signed field's hint is " + f.edtDecSigned->toolTip();
        return {};
    }

private slots:
    void randomActions()
    {
        // A variable that is set but holds no number reads as 0: the seed is then 0, or no action
        // is run.
        seed = qEnvironmentVariableIsSet("ORLET_STRESS_SEED")
            ? quint32(qEnvironmentVariableIntValue("ORLET_STRESS_SEED"))
            : 20240611u;
        const int actions = qEnvironmentVariableIsSet("ORLET_STRESS_ACTIONS")
            ? qEnvironmentVariableIntValue("ORLET_STRESS_ACTIONS")
            : 3000;
        rng.seed(seed);
        // Filled before the window is built, and from the seeded generator, so that what the
        // desktop happened to have on the clipboard cannot make two runs of one seed differ.
        QGuiApplication::clipboard()->setText(QString::number(S(rng())));
        form = std::make_unique<TfrmOrlet>();
        form->show();
        form->activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the actions and
        // leave() depend on it.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(mismatch(), QString());

        for (int n = 1; n <= actions; ++n) {
            QString what;
            std::optional<std::int32_t> expected;
            // An exception becomes a problem like any other, so the report still has the seed and
            // the last actions. expected stays empty then.
            try {
                expected = act(what);
            } catch (const std::exception& e) {
                actProblem = QString("exception: ") + e.what();
            }
            recent.push_back(QString("#%1 %2").arg(n).arg(what));
            if (recent.size() > 8)
                recent.pop_front();
            // Taken and cleared in one step, so that it cannot be reported again for a later
            // action. What the action itself saw goes before a wrong view, and a wrong view before
            // a wrong value.
            QString problem = std::exchange(actProblem, QString());
            if (problem.isEmpty())
                problem = mismatch();
            if (problem.isEmpty() && expected && form->value() != *expected)
                problem = QString("value %1, expected %2").arg(Hex(form->value()), Hex(*expected));
            // Replaces any problem found before, since a closed window explains the rest.
            if (!form->isVisible())
                problem = "the window closed";
            if (!problem.isEmpty()) {
                QStringList lines
                    = {QString("seed %1, action %2 (%3): %4").arg(seed).arg(n).arg(what, problem),
                       "last actions:"};
                for (const QString& r : recent)
                    lines << "  " + r;
                QFAIL(qPrintable(lines.join('\n')));
            }
        }
        qInfo("seed %u: %d actions, %d refreshes", seed, actions, form->click()->starts());
    }

    // QtTest runs this after the test function, also when a failed check has returned early, so
    // the window is destroyed while the application still exists.
    void cleanup() { form.reset(); }
};

QTEST_MAIN(TestUiStress)
#include "tst_stress.moc"
