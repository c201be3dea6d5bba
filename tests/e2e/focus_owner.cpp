// A clipboard owner for compositors without data-control: it maps a window to get the keyboard
// focus, sets the selection with the focus's serial, unmaps the window (so that the focus goes back)
// and then answers every request for the text in one way, named on the command line:
//   text STRING [N]  writes STRING and closes (an empty STRING is an empty text); with N, the
//                    text types come amid N type names that are not text, which get nothing
//   huge COUNT    writes "255" and COUNT NUL bytes after it, and closes, or stops at the reader's end
//   never         keeps the pipe open and writes nothing
//   drip          writes one digit every 0.9 s, for as long as the pipe is open
// Says "ready" once the selection is set and the window gone, and runs until another program takes
// the selection.
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto DripEvery = std::chrono::milliseconds {900};
constexpr std::string_view OtherType = "application/x-t";

struct Owner {
    std::string mode;
    std::string text;
    std::size_t padding = 0;
    unsigned long otherTypes = 0;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* manager = nullptr;
    uint32_t serial = 0;
    bool focused = false;
    bool configured = false;
    bool cancelled = false;
    std::vector<int> open; // pipes held open (never, drip)
};

void Fail(const char* what)
{
    std::fprintf(stderr, "focus_owner: %s\n", what);
    std::exit(1);
}

// Writes all of it, waiting while the pipe is full: mutter hands an owner a non-blocking pipe.
// False once the reader has gone.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EAGAIN) {
            pollfd room {fd, POLLOUT, 0};
            poll(&room, 1, -1);
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void Send(Owner& owner, int fd)
{
    if (owner.mode == "text") {
        WriteAll(fd, owner.text.data(), owner.text.size());
    } else if (owner.mode == "huge") {
        const std::string chunk(1 << 16, '\0');
        bool open = WriteAll(fd, "255", 3);
        for (std::size_t left = owner.padding; open && left > 0; left -= std::min(left, chunk.size()))
            open = WriteAll(fd, chunk.data(), std::min(left, chunk.size()));
    } else {
        owner.open.push_back(fd);
        return;
    }
    close(fd);
}

const wl_data_source_listener SourceListener {
    [](void*, wl_data_source*, const char*) {},
    [](void* data, wl_data_source*, const char* type, int32_t fd) {
        // Only the text types carry the text; a reader that asks for another gets nothing.
        if (std::string_view(type).starts_with(OtherType)) {
            close(fd);
            return;
        }
        static bool first = true;
        if (first) {
            first = false;
            std::printf("request\n");
            std::fflush(stdout);
        }
        Send(*static_cast<Owner*>(data), fd);
    },
    [](void* data, wl_data_source*) { static_cast<Owner*>(data)->cancelled = true; },
    nullptr,
    nullptr,
    nullptr,
};

const wl_keyboard_listener KeyboardListener {
    [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
    [](void* data, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) {
        auto* owner = static_cast<Owner*>(data);
        owner->serial = serial;
        owner->focused = true;
    },
    [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, int32_t, int32_t) {},
};

const xdg_wm_base_listener ShellListener {
    [](void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); },
};
const xdg_surface_listener XdgSurfaceListener {
    [](void* data, xdg_surface* surface, uint32_t serial) {
        xdg_surface_ack_configure(surface, serial);
        static_cast<Owner*>(data)->configured = true;
    },
};
const xdg_toplevel_listener ToplevelListener {
    [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {},
    [](void*, xdg_toplevel*) {},
    [](void*, xdg_toplevel*, int32_t, int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* owner = static_cast<Owner*>(data);
    const std::string_view which(interface);
    if (which == wl_compositor_interface.name)
        owner->compositor
            = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (which == wl_shm_interface.name)
        owner->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (which == xdg_wm_base_interface.name)
        owner->shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (which == wl_seat_interface.name && !owner->seat)
        owner->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (which == wl_data_device_manager_interface.name)
        owner->manager = static_cast<wl_data_device_manager*>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, 1));
}

const wl_registry_listener RegistryListener {OnGlobal, [](void*, wl_registry*, uint32_t) {}};

// Dispatches the compositor's events for up to timeoutMs (-1: until some come).
void Dispatch(wl_display* display, int timeoutMs)
{
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    wl_display_flush(display);
    pollfd fd {wl_display_get_fd(display), POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) > 0) {
        if (wl_display_read_events(display) < 0)
            Fail("the compositor closed the connection");
    } else {
        wl_display_cancel_read(display);
    }
    wl_display_dispatch_pending(display);
}

wl_buffer* OnePixel(wl_shm* shm)
{
    const int fd = memfd_create("focus-owner", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 4) != 0)
        Fail("no shared memory");
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, 4);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    Owner owner;
    owner.mode = argc > 1 ? argv[1] : "";
    if (owner.mode == "text" && argc > 2) {
        owner.text = argv[2];
        owner.otherTypes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0;
    } else if (owner.mode == "huge" && argc > 2)
        owner.padding = std::strtoull(argv[2], nullptr, 10);
    else if (owner.mode != "never" && owner.mode != "drip")
        Fail("usage: focus_owner text STRING [N] | huge COUNT | never | drip");

    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        Fail("no compositor");
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &owner);
    wl_display_roundtrip(display);
    if (!owner.compositor || !owner.shm || !owner.shell || !owner.seat || !owner.manager)
        Fail("the compositor lacks a global this needs");
    xdg_wm_base_add_listener(owner.shell, &ShellListener, &owner);
    wl_keyboard* keyboard = wl_seat_get_keyboard(owner.seat);
    wl_keyboard_add_listener(keyboard, &KeyboardListener, &owner);

    wl_surface* surface = wl_compositor_create_surface(owner.compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(owner.shell, surface);
    xdg_surface_add_listener(shellSurface, &XdgSurfaceListener, &owner);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, &owner);
    xdg_toplevel_set_title(toplevel, "focus owner");
    wl_surface_commit(surface);
    const auto giveUp = Clock::now() + std::chrono::seconds {10};
    while (!owner.configured && Clock::now() < giveUp)
        Dispatch(display, 100);
    wl_buffer* buffer = OnePixel(owner.shm);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_commit(surface);
    while (!owner.focused && Clock::now() < giveUp)
        Dispatch(display, 100);
    if (!owner.focused)
        Fail("never got the keyboard focus");

    wl_data_device* device = wl_data_device_manager_get_data_device(owner.manager, owner.seat);
    wl_data_source* source = wl_data_device_manager_create_data_source(owner.manager);
    wl_data_source_add_listener(source, &SourceListener, &owner);
    // The other types on both sides of the text ones, whichever order the compositor passes on.
    const auto offerOthers = [&](unsigned long from, unsigned long to) {
        for (unsigned long i = from; i < to; ++i)
            wl_data_source_offer(source, (std::string(OtherType) + std::to_string(100000 + i)).c_str());
    };
    offerOthers(0, owner.otherTypes / 2);
    for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"})
        wl_data_source_offer(source, type);
    offerOthers(owner.otherTypes / 2, owner.otherTypes);
    wl_data_device_set_selection(device, source, owner.serial);
    wl_display_roundtrip(display);
    // The window goes, and the focus back to where it was.
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(shellSurface);
    wl_surface_destroy(surface);
    wl_buffer_destroy(buffer);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    auto nextDrip = Clock::now() + DripEvery;
    while (!owner.cancelled) {
        if (owner.mode != "drip") {
            Dispatch(display, -1);
            continue;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextDrip - Clock::now());
        Dispatch(display, static_cast<int>(std::max<long>(wait.count(), 0)));
        if (Clock::now() >= nextDrip) {
            nextDrip += DripEvery;
            std::erase_if(owner.open, [](int fd) {
                const bool gone = write(fd, "7", 1) != 1;
                if (gone)
                    close(fd);
                return gone;
            });
        }
    }
    wl_display_disconnect(display);
    return 0;
}
