// The error box and the application object that shows it for an exception escaping a handler.
#include "app/application.h"
#include "shell/errorbox.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <stdexcept>

using namespace orlet;

namespace {

// What the box showed, read just before it is closed.
struct BoxSeen {
    // Stays 0 until CloseNextBox's timer has found a box, so the tests wait for it to become 1
    // before they read the other fields.
    int shown = 0;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    bool modal = false;
};

// Closes the next message box once it is up, recording what it showed.
void CloseNextBox(BoxSeen* seen)
{
    // Polling from a timer works whether the box blocks its caller in a nested event loop or
    // returns at once. Call this before the box can open, and keep seen alive until the box has
    // been closed.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [seen, timer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            ++seen->shown;
            seen->text = box->text();
            seen->title = box->windowTitle();
            seen->icon = box->icon();
            // standardButton() gives NoButton for a custom button, so an extra one would show up
            // in the list too.
            for (QAbstractButton* button : box->buttons())
                seen->buttons << box->standardButton(button);
            seen->modal = box->isModal();
            box->button(QMessageBox::Ok)->click();
            // The timer is still running this slot, so its deletion has to wait for the event
            // loop. Each call of CloseNextBox therefore deals with one box.
            timer->deleteLater();
            return;
        }
    });
    timer->start();
}

// Stands in for a failing handler: the event type picks what happens. User throws a
// std::exception, User + 1 throws an int, which a catch of std::exception misses, and User + 2 is
// only counted.
class Thrower : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Cannot open clipboard");
        if (event->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        if (event->type() == QEvent::Type(QEvent::User + 2))
            ++handled;
        return QObject::event(event);
    }
    int handled = 0;
};

} // namespace

class TestAppErrors : public QObject {
    Q_OBJECT
private slots:
    void errorBoxText_data();
    void errorBoxText();
    void showExceptionBox();
    void exceptionInHandlerIsShownAndProgramGoesOn();
    void unknownExceptionIsShown();
    void exceptionFromAClickHandler();
    void applicationTitle();
    void exitCode_data();
    void exitCode();
};

// The rows fix the rule by the last character's code against '.' (0x2E): above it a full stop is
// added, as for 'x' (0x78); at or below it the text stays as it is.
void TestAppErrors::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Cannot open clipboard") << "Cannot open clipboard"
                                           << "Cannot open clipboard.";
    // With no last character to look at, the text must stay empty and not become a lone full stop.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("ends.") << "ends."
                           << "ends.";
    QTest::newRow("ends!") << "ends!"
                           << "ends!"; // '!' (0x21) is below '.'
    QTest::newRow("ends-") << "ends-"
                           << "ends-"; // '-' (0x2D) is just below
    QTest::newRow("ends/") << "ends/"
                           << "ends/."; // '/' (0x2F) is just above
    QTest::newRow("x") << "x"
                       << "x.";
    QTest::newRow("ends 9") << "ends 9"
                            << "ends 9.";
}

void TestAppErrors::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void TestAppErrors::showExceptionBox()
{
    BoxSeen seen;
    CloseNextBox(&seen);
    ShowException(QStringLiteral("Cannot open clipboard"));
    QTRY_COMPARE(seen.shown, 1);
    QCOMPARE(seen.text, QStringLiteral("Cannot open clipboard."));
    QCOMPARE(seen.title, QStringLiteral("Orlet"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>({QMessageBox::Ok}));
    QVERIFY(seen.modal);
}

void TestAppErrors::exceptionInHandlerIsShownAndProgramGoesOn()
{
    Thrower thrower;
    BoxSeen seen;
    CloseNextBox(&seen);
    QEvent failing(QEvent::User);
    // The throwing handler gives no result, so the event must count as not handled. Getting here
    // at all shows that the exception did not leave sendEvent().
    QVERIFY(!QCoreApplication::sendEvent(&thrower, &failing));
    QTRY_COMPARE(seen.shown, 1);
    QCOMPARE(seen.text, QStringLiteral("Cannot open clipboard."));
    QCOMPARE(seen.title, QStringLiteral("Orlet"));

    // The next event is handled as usual, posted ones too.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 2)));
    QTRY_COMPARE(thrower.handled, 1);
}

void TestAppErrors::unknownExceptionIsShown()
{
    Thrower thrower;
    BoxSeen seen;
    CloseNextBox(&seen);
    // Posted, not sent: the exception is thrown while QTRY_COMPARE below runs the event loop.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    QTRY_COMPARE(seen.shown, 1);
    QVERIFY(!seen.text.isEmpty());
    QCOMPARE(seen.icon, QMessageBox::Critical);
}

void TestAppErrors::exceptionFromAClickHandler()
{
    QPushButton button(QStringLiteral("Paste"));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, &button, [&] {
        // Counted before the throw, so a failed click counts as well.
        ++clicks;
        throw std::runtime_error("Cannot open clipboard");
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    for (int round = 1; round <= 2; ++round) {
        // A fresh record and a fresh closer for each round, as a closer is used up by one box.
        BoxSeen seen;
        CloseNextBox(&seen);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(seen.shown, 1);
        QCOMPARE(seen.text, QStringLiteral("Cannot open clipboard."));
        QCOMPARE(clicks, round); // the button still works after the failure
    }
}

void TestAppErrors::applicationTitle()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Orlet"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Orlet"));
}

// Run as a child by exitCode: logs TST_EXIT_WARNING, if set, then calls exit(TST_EXIT_CODE) from
// inside the event loop, as Qt's X11 plugin does.
int RunExitChild()
{
    const QByteArray warning = qgetenv("TST_EXIT_WARNING");
    const int code = qEnvironmentVariableIntValue("TST_EXIT_CODE");
    // The timer fires only once exec() is running, so the exit comes from inside the loop.
    // std::exit() does not unwind the stack: main's app is not destroyed.
    QTimer::singleShot(0, [warning, code] {
        if (!warning.isEmpty())
            qWarning("%s", warning.constData());
        std::exit(code);
    });
    return QCoreApplication::exec();
}

// Only a broken connection warning turns exit code 1 into 0. The same code after another warning,
// or after none, must come through unchanged.
void TestAppErrors::exitCode_data()
{
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    // Qt 6's two wordings of the X server going away; either is followed by exit(1).
    QTest::newRow("The X11 connection broke (error 1)")
        << "The X11 connection broke (error 1). Did the X11 server die?" << 1 << 0;
    QTest::newRow("The X11 connection broke: I/O error")
        << "The X11 connection broke: I/O error (code 1)" << 1 << 0;
    QTest::newRow("exit(3)") << "" << 3 << 3;
    QTest::newRow("exit(1)") << "" << 1 << 1;
    QTest::newRow("other warning, exit(1)") << "QXcbConnection: XCB error: 3 (BadWindow)" << 1 << 1;
    QTest::newRow("exit(0)") << "" << 0 << 0;
}

void TestAppErrors::exitCode()
{
    QFETCH(QString, warning);
    QFETCH(int, code);
    QFETCH(int, expected);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for code 0 too: main looks at whether the variable exists, not at its value.
    environment.insert(QStringLiteral("TST_EXIT_CODE"), QString::number(code));
    environment.insert(QStringLiteral("TST_EXIT_WARNING"), warning);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    // A crashed child has no meaningful exit code, so this is checked first.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), expected);
    // The warning still reaches the log.
    QVERIFY2(child.readAllStandardError().contains(warning.toUtf8()), qPrintable(warning));
}

// Written out instead of QTEST_MAIN, which would create a plain QApplication and not the
// Application under test.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    // Must come before qExec(): a child that ran the tests would reach exitCode and start children
    // of its own.
    if (qEnvironmentVariableIsSet("TST_EXIT_CODE"))
        return RunExitChild();
    TestAppErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errors.moc"
