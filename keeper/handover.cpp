// The hand-over of the clipboard to a keeper process when the program ends still owning it.
#include "keeper/handover.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

namespace orlet {

namespace {

// Bounds on the two waits of a hand-over, which together keep Exit well under a second.
constexpr int ReadyWaitMs = 500;
constexpr int ReleaseWaitMs = 300;

QString KeeperPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/orlet-keep-clipboard"),
                                     dir + QStringLiteral("/../libexec/orlet/orlet-keep-clipboard")}) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return {};
}

} // namespace

void KeepClipboardAfterExit()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    const QByteArray keeper = QFile::encodeName(KeeperPath());
    if (keeper.isEmpty())
        return;
    const QByteArray text = clipboard->text().toUtf8();

    int input[2], ready[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(ready, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID); // outlives our session's signals
    char* argv[] = {const_cast<char*>(keeper.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, keeper.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    close(ready[1]);
    if (spawned == 0) {
        ssize_t written = write(input[1], text.constData(), static_cast<size_t>(text.size()));
        (void)written;
    }
    close(input[1]);
    bool kept = false;
    if (spawned == 0) {
        // Wait until the keeper owns the clipboard, so that it is never without an owner.
        pollfd readyFd {ready[0], POLLIN, 0};
        char answer = 0;
        kept = poll(&readyFd, 1, ReadyWaitMs) > 0 && read(ready[0], &answer, 1) == 1 && answer == 'k';
    }
    close(ready[0]);
    if (!kept)
        return;
    // Qt hands what it owns to a clipboard manager when it shuts down and waits up to 5 s for it.
    // The keeper now owns the clipboard (a manager copies from it as from any owner): once Qt has
    // seen that, and has let go of the primary selection too, there is nothing left to hand over.
    QElapsedTimer waited;
    waited.start();
    while (clipboard->ownsClipboard() && waited.elapsed() < ReleaseWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

} // namespace orlet
