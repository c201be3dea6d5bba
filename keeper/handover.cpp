// The hand-over of the clipboard to a keeper process when the program ends still owning it.
#include "keeper/handover.h"

#include "keeper/eventwait.h"
#include "keeper/watchedtext.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// --- Wayland: a compositor keeps nothing of a client that has gone, but one that offers
// data-control lets a process without a window (wl-copy) own the clipboard.

constexpr int ProbeWaitMs = 200;    // the compositor's list of globals
constexpr int TakeOverWaitMs = 400; // wl-copy owning the clipboard
constexpr int FetchWaitMs = 300;    // a compositor that copies the selection itself asks within ~25 ms

// A connection of our own to the compositor, as libwayland-client would open it.
int ConnectToCompositor()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string path = name && *name ? name : "wayland-0";
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return -1;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address {};
    if (path.size() >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the compositor lists zwlr_data_control_manager_v1 among its globals: the wire protocol
// spoken directly (get_registry, then sync; read the registry's globals until the sync is done).
bool CompositorOffersDataControl()
{
    const int fd = ConnectToCompositor();
    if (fd < 0)
        return false;
    constexpr std::uint32_t Display = 1, Registry = 2, Callback = 3;
    const std::uint32_t requests[] = {Display, 12u << 16 | 1u, Registry,  // wl_display.get_registry
                                      Display, 12u << 16 | 0u, Callback}; // wl_display.sync
    bool offered = false;
    if (send(fd, requests, sizeof requests, MSG_NOSIGNAL) == ssize_t(sizeof requests)) {
        QByteArray buffer;
        QElapsedTimer waited;
        waited.start();
        bool done = false;
        while (!done && !offered && waited.elapsed() < ProbeWaitMs) {
            pollfd readable {fd, POLLIN, 0};
            if (poll(&readable, 1, int(ProbeWaitMs - waited.elapsed())) <= 0)
                break;
            char chunk[4096];
            const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            buffer.append(chunk, got);
            // Each event: object id, then size (header included) << 16 | opcode, then arguments.
            while (buffer.size() >= 8) {
                std::uint32_t header[2];
                std::memcpy(header, buffer.constData(), sizeof header);
                const std::uint32_t size = header[1] >> 16;
                if (size < 8) {
                    done = true;
                    break;
                }
                if (std::uint32_t(buffer.size()) < size)
                    break;
                if (header[0] == Callback) {
                    done = true;
                } else if (header[0] == Registry && (header[1] & 0xFFFF) == 0 && size >= 16) {
                    // wl_registry.global: name, interface (length with its NUL, padded), version.
                    std::uint32_t length = 0;
                    std::memcpy(&length, buffer.constData() + 12, 4);
                    if (length > 0 && length <= size - 16)
                        offered
                            = std::strncmp(buffer.constData() + 16, "zwlr_data_control_manager_v1", length)
                            == 0;
                }
                buffer.remove(0, size);
                if (offered)
                    break;
            }
        }
    }
    close(fd);
    return offered;
}

// wl-copy by its fixed path, no shell, the text as one argument, in a session of its own.
pid_t StartWlCopy(const QByteArray& text)
{
    static const char WlCopy[] = "/usr/bin/wl-copy";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char dashes[] = "--"; // a negative value is not an option
    char* argv[] = {const_cast<char*>(WlCopy), dashes, const_cast<char*>(text.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, WlCopy, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

void KeepClipboardOnWayland()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard())
        return;
    // Taken before our own read of the text below, which must not count as a fetch.
    const QPointer<const WatchedText> watched = qobject_cast<const WatchedText*>(clipboard->mimeData());
    if (CompositorOffersDataControl()) {
        const pid_t pid = StartWlCopy(clipboard->text().toUtf8());
        // Ours is cancelled once wl-copy owns the clipboard; a wl-copy that fails ends the wait.
        bool failed = pid < 0;
        ProcessEventsWhile(
            [&] {
                int status = 0;
                failed = failed
                    || (waitpid(pid, &status, WNOHANG) == pid
                        && !(WIFEXITED(status) && WEXITSTATUS(status) == 0));
                return !failed && clipboard->ownsClipboard();
            },
            TakeOverWaitMs);
        if (!clipboard->ownsClipboard())
            return;
    }
    // Nobody can hold it after us: stay, window gone, until the compositor (or a clipboard manager)
    // has fetched its copy, or another owner has taken the clipboard. A text that is not our own kind
    // cannot tell whether it was fetched, so it gets the whole wait.
    ProcessEventsWhile([&] { return clipboard->ownsClipboard() && (!watched || !watched->fetched()); },
                       FetchWaitMs);
}

} // namespace

void KeepClipboardAfterExit()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        KeepClipboardOnWayland();
        return;
    }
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
        // A keeper that ends before reading (it found no display) must not take us with it.
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        ssize_t written = write(input[1], text.constData(), static_cast<size_t>(text.size()));
        (void)written;
        sigaction(SIGPIPE, &previous, nullptr);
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
    ProcessEventsWhile([clipboard] { return clipboard->ownsClipboard(); }, ReleaseWaitMs);
    if (clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
}

} // namespace orlet
