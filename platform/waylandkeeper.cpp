#include "platform/waylandkeeper.h"

#include "platform/datacontrolglobals.h"
#include "platform/wayland/ext-data-control-v1-client-protocol.h"
#include "platform/wayland/wlr-data-control-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <poll.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace orlet {

namespace {

using Clock = std::chrono::steady_clock;

// A reader that stops reading must not hold the clipboard from the next one: each answer gets
// this long, then its pipe is closed.
constexpr auto AnswerDeadline = std::chrono::seconds(3);

const char* const MimeTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};

struct Answer {
    int fd;
    std::size_t written;
    Clock::time_point deadline;
};

// The two data-control protocols are the same requests under two names; the first is the
// standard one, the second what compositors offered before it (wlroots: sway and others).
struct Keeper : DataControlGlobals {
    const std::string& text;
    bool cancelled = false;
    bool deviceGone = false;
    std::list<Answer> answers;

    explicit Keeper(const std::string& t)
        : text(t)
    {
    }

    void answer(int fd)
    {
        // Non-blocking: a full pipe waits in the poll loop, not in write().
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        answers.push_back({fd, 0, Clock::now() + AnswerDeadline});
        if (!writeSome(answers.back())) {
            close(fd);
            answers.pop_back();
        }
    }

    // Writes what the pipe takes; false once the answer is complete or the reader has gone.
    bool writeSome(Answer& a)
    {
        while (a.written < text.size()) {
            const ssize_t n = write(a.fd, text.data() + a.written, text.size() - a.written);
            if (n > 0)
                a.written += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                return n < 0 && errno == EAGAIN;
        }
        return false;
    }
};

void onSend(void* data, const char*, int32_t fd) { static_cast<Keeper*>(data)->answer(fd); }
void onCancelled(void* data) { static_cast<Keeper*>(data)->cancelled = true; }

const ext_data_control_source_v1_listener ExtSourceListener {
    [](void* data, ext_data_control_source_v1*, const char* mime, int32_t fd) { onSend(data, mime, fd); },
    [](void* data, ext_data_control_source_v1*) { onCancelled(data); },
};
const zwlr_data_control_source_v1_listener WlrSourceListener {
    [](void* data, zwlr_data_control_source_v1*, const char* mime, int32_t fd) { onSend(data, mime, fd); },
    [](void* data, zwlr_data_control_source_v1*) { onCancelled(data); },
};

// Offers of the selections (ours among them) are not read: each is let go as it is announced.
const ext_data_control_device_v1_listener ExtDeviceListener {
    [](void*, ext_data_control_device_v1*, ext_data_control_offer_v1*) {},
    [](void*, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
        if (offer)
            ext_data_control_offer_v1_destroy(offer);
    },
    [](void* data, ext_data_control_device_v1*) { static_cast<Keeper*>(data)->deviceGone = true; },
    [](void*, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
        if (offer)
            ext_data_control_offer_v1_destroy(offer);
    },
};
const zwlr_data_control_device_v1_listener WlrDeviceListener {
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {},
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        if (offer)
            zwlr_data_control_offer_v1_destroy(offer);
    },
    [](void* data, zwlr_data_control_device_v1*) { static_cast<Keeper*>(data)->deviceGone = true; },
    [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        if (offer)
            zwlr_data_control_offer_v1_destroy(offer);
    },
};

// Sets the selection through whichever manager was bound, the standard one first.
bool SetSelection(Keeper& keeper)
{
    if (keeper.extManager) {
        auto* source = keeper.own(ext_data_control_manager_v1_create_data_source(keeper.extManager));
        ext_data_control_source_v1_add_listener(source, &ExtSourceListener, &keeper);
        for (const char* mime : MimeTypes)
            ext_data_control_source_v1_offer(source, mime);
        auto* device
            = keeper.own(ext_data_control_manager_v1_get_data_device(keeper.extManager, keeper.seat));
        ext_data_control_device_v1_add_listener(device, &ExtDeviceListener, &keeper);
        ext_data_control_device_v1_set_selection(device, source);
        return true;
    }
    if (keeper.wlrManager) {
        auto* source = keeper.own(zwlr_data_control_manager_v1_create_data_source(keeper.wlrManager));
        zwlr_data_control_source_v1_add_listener(source, &WlrSourceListener, &keeper);
        for (const char* mime : MimeTypes)
            zwlr_data_control_source_v1_offer(source, mime);
        auto* device
            = keeper.own(zwlr_data_control_manager_v1_get_data_device(keeper.wlrManager, keeper.seat));
        zwlr_data_control_device_v1_add_listener(device, &WlrDeviceListener, &keeper);
        zwlr_data_control_device_v1_set_selection(device, source);
        return true;
    }
    return false;
}

// Serves until the selection is replaced (0) or the connection fails (3).
int Serve(wl_display* display, Keeper& keeper)
{
    std::vector<pollfd> fds;
    while (!keeper.cancelled && !keeper.deviceGone) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return 3;
        }
        if (keeper.cancelled || keeper.deviceGone) {
            wl_display_cancel_read(display);
            break;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return 3;
        }
        fds.assign(1, pollfd {wl_display_get_fd(display), POLLIN, 0});
        auto timeout = std::chrono::milliseconds(-1);
        const auto now = Clock::now();
        for (const Answer& a : keeper.answers) {
            fds.push_back({a.fd, POLLOUT, 0});
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(a.deadline - now);
            timeout = timeout.count() < 0 ? left : std::min(timeout, left);
        }
        timeout = timeout.count() < 0 ? timeout : std::max(timeout, std::chrono::milliseconds(0));
        if (poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            return 3;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (wl_display_read_events(display) < 0)
                return 3;
        } else {
            wl_display_cancel_read(display);
        }
        // Answers go on where their pipe has room; each ends complete, refused or late.
        const auto after = Clock::now();
        std::size_t i = 1;
        for (auto it = keeper.answers.begin(); it != keeper.answers.end(); ++i) {
            const bool more = !(fds[i].revents & (POLLOUT | POLLERR | POLLHUP)) || keeper.writeSome(*it);
            if (more && after < it->deadline) {
                ++it;
            } else {
                close(it->fd);
                it = keeper.answers.erase(it);
            }
        }
        if (wl_display_dispatch_pending(display) < 0)
            return 3;
    }
    for (const Answer& a : keeper.answers)
        close(a.fd);
    return keeper.cancelled ? 0 : 3;
}

int keep(wl_display* display, const std::string& text, int readyFd)
{
    Keeper keeper(text);
    keeper.listen(display);
    // The second round trip confirms the selection: a refusal arrives as a protocol error first.
    if (wl_display_roundtrip(display) < 0 || !keeper.seat || !SetSelection(keeper)
        || wl_display_roundtrip(display) < 0 || keeper.cancelled || keeper.deviceGone)
        return 1;
    const char ready = 'k';
    ssize_t ignored = write(readyFd, &ready, 1);
    (void)ignored;
    close(readyFd);
    return Serve(display, keeper);
}

} // namespace

int KeepWaylandClipboard(const std::string& text, int readyFd)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    const int code = keep(display, text, readyFd);
    wl_display_disconnect(display);
    return code;
}

} // namespace orlet
