#pragma once
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orlet {

// What the player on the GUI thread hands to its audio thread. The GUI side only stores and rings
// the bell, which never waits; the audio thread sleeps on the bell (an eventfd) and reads the rest.
// Everything is inline: the audio module, which uses it, links nothing of the program.
class ClickRequests {
public:
    ClickRequests(const QByteArray& samples, int sampleRate)
        : samples(samples),
          sampleRate(sampleRate),
          bell(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }
    ~ClickRequests()
    {
        if (bell >= 0)
            ::close(bell);
    }
    ClickRequests(const ClickRequests&) = delete;
    ClickRequests& operator=(const ClickRequests&) = delete;

    // GUI thread: a click is wanted now.
    void play()
    {
        FLastPlay.store(now(), std::memory_order_relaxed);
        FPlays.fetch_add(1, std::memory_order_release);
        ring();
    }
    // GUI thread: the audio thread is to close everything and return.
    void quit()
    {
        FQuit.store(true, std::memory_order_release);
        ring();
    }

    // Audio thread: empties the bell so that it sleeps until the next ring.
    void clearBell() const
    {
        std::uint64_t count;
        [[maybe_unused]] const auto got = ::read(bell, &count, sizeof count);
    }
    bool quitting() const { return FQuit.load(std::memory_order_acquire); }
    // How many clicks were asked for, and when the latest was.
    std::uint64_t plays() const { return FPlays.load(std::memory_order_acquire); }
    std::int64_t lastPlay() const { return FLastPlay.load(std::memory_order_relaxed); }

    // Nanoseconds on the monotonic clock, which both threads (and the sound server) share.
    static std::int64_t now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    const QByteArray samples; // 16-bit mono PCM of the click
    const int sampleRate;
    const int bell; // readable while a request is unread

private:
    void ring() const
    {
        // Non-blocking: a counter that cannot fill up in practice, so this never waits.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto put = ::write(bell, &one, sizeof one);
    }

    std::atomic<std::uint64_t> FPlays {0};
    std::atomic<std::int64_t> FLastPlay {0};
    std::atomic<bool> FQuit {false};
};

// The audio module's one entry point: plays the clicks asked for, on the calling thread, until
// quit(); never blocks on the sound server.
using RunClick = void (*)(ClickRequests& requests);
inline constexpr char RunClickName[] = "orlet_run_click";

} // namespace orlet
