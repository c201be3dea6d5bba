// The start value that comes after the show: which clipboard changes are read, and when none is.
#include "shell/errorbox.h"
#include "ui/startvalue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QtTest>

using namespace orlet;

class TestStartValue : public QObject {
    Q_OBJECT
private slots:
    void firstTextOnly_data();
    void firstTextOnly();
    void failedReadIsShownOnceAndEndsTheWait();
};

void TestStartValue::firstTextOnly_data()
{
    // Steps, in order: "text:T" another program puts T on the clipboard, "empty" it clears it,
    // "user" the user changes the value, "late" the wait has passed, "hide" the window is hidden
    // (on the way out). Then the texts read.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("the text that arrives") << QStringList {"text:-5"} << QStringList {"-5"};
    QTest::newRow("a later change does nothing") << QStringList {"text:1", "text:2"} << QStringList {"1"};
    QTest::newRow("no text is no news") << QStringList {"empty", "text:3"} << QStringList {"3"};
    QTest::newRow("a read that takes nothing waits on")
        << QStringList {"text:", "text:8"} << QStringList {"8"};
    QTest::newRow("the user's value stays") << QStringList {"user", "text:4"} << QStringList {};
    QTest::newRow("too late") << QStringList {"late", "text:6"} << QStringList {};
    QTest::newRow("the window is going") << QStringList {"hide", "text:7"} << QStringList {};
}

void TestStartValue::firstTextOnly()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, read);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QObject owner;
    QStringList texts;
    constexpr int WaitMs = 200;
    // Takes any text but an empty one, as the form does.
    QPointer<LateStartValue> late = new LateStartValue(
        &owner,
        [&texts, clipboard] {
            const QString text = clipboard->text();
            if (text.isEmpty())
                return LateStartValue::Read::NoText;
            texts << text;
            return LateStartValue::Read::Took;
        },
        WaitMs);
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("text:")))
            clipboard->setText(step.mid(5));
        else if (step == QLatin1String("empty"))
            clipboard->clear();
        else if (step == QLatin1String("user") && late)
            late->userChangedValue();
        else if (step == QLatin1String("late"))
            QTest::qWait(3 * WaitMs);
        else if (step == QLatin1String("hide")) {
            QHideEvent hidden;
            QCoreApplication::sendEvent(&owner, &hidden);
        }
        QCoreApplication::processEvents();
    }
    QCOMPARE(texts, read);
    // Whatever happened, the watch is gone once the wait is over.
    QTRY_VERIFY_WITH_TIMEOUT(late.isNull(), 3 * WaitMs);
}

namespace {

QList<QMessageBox*> VisibleBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    return boxes;
}

} // namespace

void TestStartValue::failedReadIsShownOnceAndEndsTheWait()
{
    // A read that fails shows the error box. While it is up, the desktop sends the clipboard again
    // (the box took the focus) and the wait runs out: neither may read again or touch a watch that
    // is gone.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QObject owner;
    int reads = 0;
    constexpr int WaitMs = 100;
    QPointer<LateStartValue> late = new LateStartValue(
        &owner,
        [&reads, clipboard] {
            ++reads;
            QTimer::singleShot(10, clipboard, [clipboard] { clipboard->setText(QStringLiteral("again")); });
            ShowException(QStringLiteral("Cannot open clipboard"));
            QTest::qWait(3 * WaitMs); // what a box that waits for its OK would let happen meanwhile
            return LateStartValue::Read::Failed;
        },
        WaitMs);
    clipboard->setText(QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(late.isNull(), 10 * WaitMs);
    QTest::qWait(3 * WaitMs);
    QCOMPARE(reads, 1);
    const QList<QMessageBox*> boxes = VisibleBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.front()->text(), QStringLiteral("Cannot open clipboard."));
    boxes.front()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(VisibleBoxes().isEmpty());
}

QTEST_MAIN(TestStartValue)
#include "tst_startvalue.moc"
