/*
 * Waits for the compositor and reads an owner's text without passing a deadline. RoundTrip() sends
 * a sync and runs one queue until the answer sets a flag; ReadTextPipe() drains a pipe and sleeps
 * only when it is empty. Both turn the absolute deadline into a fresh poll() timeout with
 * MsUntil() before each wait, so interrupted or repeated waits do not add up.
 */
#include "platform/pipetext.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <wayland-client.h>

namespace orlet {

using Clock = std::chrono::steady_clock;

namespace {

// Best first.
const char* const TextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};

void OnSynced(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener SyncListener {OnSynced};

int PrepareRead(wl_display* display, wl_event_queue* queue)
{
    return queue ? wl_display_prepare_read_queue(display, queue) : wl_display_prepare_read(display);
}

int DispatchPending(wl_display* display, wl_event_queue* queue)
{
    return queue ? wl_display_dispatch_queue_pending(display, queue) : wl_display_dispatch_pending(display);
}

// Starts from an empty result, so bytes gathered before a failure are not handed out.
ClipboardText Outcome(ClipboardText::Outcome outcome)
{
    ClipboardText result;
    result.outcome = outcome;
    return result;
}

} // namespace

bool RoundTrip(wl_display* display, wl_display* via, wl_event_queue* queue, Clock::time_point deadline)
{
    // The callback writes to this local, so it is destroyed on every way out once made.
    bool done = false;
    wl_callback* callback = wl_display_sync(via);
    wl_callback_add_listener(callback, &SyncListener, &done);
    bool ok = true;
    while (ok && !done) {
        // Preparing fails while the queue still holds events, so they are run first. One of them
        // may be the sync's answer, which is why done is tested again before sleeping.
        while (PrepareRead(display, queue) != 0) {
            if (DispatchPending(display, queue) < 0) {
                wl_callback_destroy(callback);
                return false;
            }
        }
        // A successful prepare must be matched by a read or a cancel, or other threads reading
        // this display would wait for us.
        if (done) {
            wl_display_cancel_read(display);
            break;
        }
        // A full socket keeps the rest of our requests until it can take them.
        short events = POLLIN;
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                ok = false;
                break;
            }
            events |= POLLOUT;
        }
        pollfd fd {wl_display_get_fd(display), events, 0};
        const int ready = poll(&fd, 1, MsUntil(deadline));
        if (ready <= 0) {
            wl_display_cancel_read(display);
            // A signal only costs another turn, with the time that is left; a timeout or another
            // error ends the loop.
            ok = ready < 0 && errno == EINTR;
            continue;
        }
        if (fd.revents & POLLIN) {
            ok = wl_display_read_events(display) >= 0;
        } else {
            // Nothing to read, as when only POLLOUT came: the next turn flushes the remaining
            // requests.
            wl_display_cancel_read(display);
        }
        ok = ok && DispatchPending(display, queue) >= 0;
    }
    wl_callback_destroy(callback);
    return ok;
}

const char* BestTextType(const std::vector<std::string>& offered)
{
    for (const char* wanted : TextTypes) {
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end())
            return wanted;
    }
    return nullptr;
}

ClipboardText::Encoding TextTypeEncoding(const char* type)
{
    return std::string_view(type) == "STRING" ? ClipboardText::Encoding::Latin1
                                              : ClipboardText::Encoding::Utf8;
}

int MsUntil(std::chrono::steady_clock::time_point deadline)
{
    // Rounded up: with 0.4 ms left this gives 1, where truncation would give 0 and end the wait
    // early.
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

ClipboardText ReadTextPipe(int fd, std::chrono::steady_clock::time_point deadline,
                           ClipboardText::Encoding encoding, std::size_t prefixBytes)
{
    ClipboardText result;
    result.encoding = encoding;
    NumberText text(encoding);
    std::size_t total = 0;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            const std::string_view piece(buffer, static_cast<std::size_t>(n));
            if (prefixBytes > 0) {
                // Takes only what is still wanted: with prefixBytes 10 and 8 bytes held, a piece
                // of 5 adds 2.
                result.bytes.append(piece.substr(0, prefixBytes - result.bytes.size()));
                if (result.bytes.size() == prefixBytes)
                    break;
            } else if (!text.append(piece)) {
                break;
            }
            continue;
        }
        if (n == 0) {
            if (total == 0)
                return Outcome(ClipboardText::Outcome::NoText);
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return Outcome(ClipboardText::Outcome::Failed);
        pollfd wait {fd, POLLIN, 0};
        const int ready = poll(&wait, 1, MsUntil(deadline));
        // Readable, hung up or interrupted all lead back to read(), which tells data from the end.
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return Outcome(ClipboardText::Outcome::Failed);
    }
    result.outcome = ClipboardText::Outcome::Text;
    // Without a prefix the bytes went into the NumberText, not into result.
    if (prefixBytes == 0)
        result.bytes = text.text();
    return result;
}

} // namespace orlet
