#include "platform/keeperprocess.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orlet {

KeeperProcess::KeeperProcess(QObject* parent)
    : QObject(parent)
{
}

KeeperProcess::~KeeperProcess()
{
    if (FReady >= 0)
        ::close(FReady);
}

void KeeperProcess::start(const QString& program, const QStringList& arguments, const QByteArray& text,
                          int boundMs)
{
    FBound = new QTimer(this);
    FBound->setSingleShot(true);
    connect(FBound, &QTimer::timeout, this, &KeeperProcess::timedOut);

    const QByteArray path = QFile::encodeName(program);
    int input[2] = {-1, -1}, ready[2] = {-1, -1};
    if (path.isEmpty() || ::pipe2(input, O_CLOEXEC) != 0) {
        QTimer::singleShot(0, this, [this] { end(false); });
        return;
    }
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        QTimer::singleShot(0, this, [this] { end(false); });
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    std::vector<QByteArray> words {path};
    for (const QString& argument : arguments)
        words.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&FPid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(input[0]);
    ::close(ready[1]);
    if (spawned != 0) {
        FPid = -1;
        ::close(input[1]);
        ::close(ready[0]);
        QTimer::singleShot(0, this, [this] { end(false); });
        return;
    }
    // The text is a number: far below a pipe's buffer, so this never blocks. SIGPIPE is ignored
    // process-wide, so a keeper that has already gone costs only this write.
    const ssize_t written = ::write(input[1], text.constData(), static_cast<size_t>(text.size()));
    (void)written;
    ::close(input[1]);
    FReady = ready[0];
    FNotifier = new QSocketNotifier(FReady, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &KeeperProcess::readyReadable);
    FBound->start(boundMs);
}

void KeeperProcess::readyReadable()
{
    char answer = 0;
    ssize_t got;
    do
        got = ::read(FReady, &answer, 1);
    while (got < 0 && errno == EINTR);
    // "k" is the keeper's word; an end of file is its failure to take over.
    end(got == 1 && answer == 'k');
}

void KeeperProcess::timedOut()
{
    // A keeper that neither took over nor failed in time is ended, not left to take the clipboard
    // from whoever has it by then.
    if (FPid > 0)
        ::kill(FPid, SIGTERM);
    end(false);
}

void KeeperProcess::end(bool took)
{
    if (FEnded)
        return;
    FEnded = true;
    if (FNotifier)
        FNotifier->setEnabled(false);
    FBound->stop();
    // A keeper that has ended is reaped here; one that keeps the clipboard is reaped by init after
    // we have gone.
    if (FPid > 0)
        ::waitpid(FPid, nullptr, WNOHANG);
    if (took)
        emit tookOver();
    else
        emit failed();
}

} // namespace orlet
