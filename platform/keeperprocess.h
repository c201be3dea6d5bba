#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace orlet {

// Starts the process that keeps the clipboard after we have gone and tells when it has taken it
// over: it reads the text on its standard input and writes "k" once it owns the clipboard. It runs
// in a session of its own, so that our terminal's signals do not reach it. One that has not taken
// over within its bound is ended, so that no half-started keeper is left behind.
class KeeperProcess : public QObject {
    Q_OBJECT
public:
    explicit KeeperProcess(QObject* parent = nullptr);
    ~KeeperProcess() override;

    // Exactly one of tookOver() and failed() follows, never from inside this call.
    void start(const QString& program, const QStringList& arguments, const QByteArray& text, int boundMs);

signals:
    void tookOver();
    void failed();

private:
    void readyReadable();
    void timedOut();
    void end(bool tookOver);

    pid_t FPid = -1;
    int FReady = -1;
    bool FEnded = false;
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FBound = nullptr;
};

} // namespace orlet
