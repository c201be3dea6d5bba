// Holds the clipboard after the program that wrote it has ended, as command-line clipboard tools
// do:
//   orlet-keep-clipboard [--x11 | --wayland]   (no argument: --x11)
// reads UTF-8 text from standard input until EOF (at most 1 MiB), takes the clipboard of the
// desktop named (X11: the CLIPBOARD selection; Wayland: the seat's selection through the
// data-control protocol), says "k" on standard output once it owns it, then serves the text until
// another program takes the clipboard. A clipboard manager copies from it as from any owner.
// Exit codes: 0 another program took the clipboard; 1 the clipboard could not be taken (no
// display or compositor, no data-control protocol, no seat), nothing said; 2 wrong argument, or
// standard input unreadable or over 1 MiB; 3 the display connection was lost while serving.
#include "platform/waylandkeeper.h"
#include "platform/x11keeper.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t MaxText = 1 << 20;

// Descriptors inherited from the program that started us would keep its pipes open; a Wayland
// connection handed over as WAYLAND_SOCKET is ours to keep.
void CloseInherited()
{
    const char* socket = std::getenv("WAYLAND_SOCKET");
    char* end = nullptr;
    const long keep = socket ? std::strtol(socket, &end, 10) : -1;
    if (!socket || *end != '\0' || keep < 3 || keep > 65535) {
        close_range(3, ~0U, 0);
        return;
    }
    if (keep > 3)
        close_range(3, static_cast<unsigned>(keep) - 1, 0);
    close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
}

} // namespace

int main(int argc, char** argv)
{
    // The value must outlive whoever started us: its terminal going, a Ctrl+C meant for it, or a
    // reader that closed its pipe early.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    CloseInherited();

    const std::string backend = argc > 1 ? argv[1] : "--x11";
    if (argc > 2 || (backend != "--x11" && backend != "--wayland"))
        return 2;

    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > MaxText)
            return 2;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(STDIN_FILENO);

    return backend == "--wayland" ? orlet::KeepWaylandClipboard(text, STDOUT_FILENO)
                                  : orlet::KeepX11Clipboard(text, STDOUT_FILENO);
}
