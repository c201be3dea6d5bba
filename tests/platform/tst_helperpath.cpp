// Finding the program's helpers: a helper program only when it can be run, a module only when it
// can be read, nothing for a folder or a missing file.
#include "platform/helperpath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace orlet;

class TestPlatformHelperPath : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetHelperFolder({}); }
    void lookup_data();
    void lookup();
};

void TestPlatformHelperPath::lookup_data()
{
    QTest::addColumn<QString>("made");    // "file", "folder" or "" (nothing there)
    QTest::addColumn<int>("permissions"); // of the file made
    QTest::addColumn<bool>("module");     // looked up as a module, else as a program
    QTest::addColumn<bool>("found");
    const int readable = int(QFile::ReadOwner);
    const int runnable = int(QFile::ReadOwner | QFile::ExeOwner);
    QTest::newRow("program, runnable") << "file" << runnable << false << true;
    QTest::newRow("program, not runnable") << "file" << readable << false << false;
    QTest::newRow("program, missing") << "" << 0 << false << false;
    QTest::newRow("program, a folder") << "folder" << 0 << false << false;
    QTest::newRow("module, readable") << "file" << readable << true << true;
    QTest::newRow("module, unreadable") << "file" << 0 << true << false;
    QTest::newRow("module, missing") << "" << 0 << true << false;
    QTest::newRow("module, a folder") << "folder" << 0 << true << false;
}

void TestPlatformHelperPath::lookup()
{
    QFETCH(QString, made);
    QFETCH(int, permissions);
    QFETCH(bool, module);
    QFETCH(bool, found);
    if (!found && permissions == 0 && made == QLatin1String("file") && geteuid() == 0)
        QSKIP("root reads any file");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("helper"));
    if (made == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFile::Permissions(permissions) | QFile::WriteOwner));
    } else if (made == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("helper")));
    }
    SetHelperFolder(dir.path());
    const QString result
        = module ? HelperModulePath(QStringLiteral("helper")) : HelperPath(QStringLiteral("helper"));
    QCOMPARE(result, found ? path : QString());
}

QTEST_GUILESS_MAIN(TestPlatformHelperPath)
#include "tst_helperpath.moc"
