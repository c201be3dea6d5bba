// The click's audio output, run on the player's audio thread with the sound server's own client
// library and an event loop of its own. Every call here is asynchronous: a server that never
// answers costs a deadline, not a blocked thread.
#include "click/clickrequests.h"

#include <algorithm>
#include <cstdint>
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

namespace orlet {
namespace {

constexpr std::int64_t Ms = 1'000'000; // in nanoseconds
// A server that has not given us a stream by then is taken as gone.
constexpr pa_usec_t ConnectTimeout = 2 * PA_USEC_PER_SEC;
// A click that could not start within this time of its request no longer marks a refresh.
constexpr std::int64_t MaxLate = 300 * Ms;
// After a failure the server is tried again on a later click, no sooner than this; the wait
// doubles with each failure in a row, so a missing server costs nothing per click.
constexpr std::int64_t FirstRetry = 250 * Ms;
constexpr std::int64_t LastRetry = 4000 * Ms;
// What the stream asks of the server's buffer: small, so that a sink that cannot rewind still
// starts a new click soon.
constexpr pa_usec_t TargetLatency = 10 * PA_USEC_PER_MSEC;
// Silence after a click before the stream is corked, so that the server may suspend the device.
constexpr pa_usec_t IdleCork = PA_USEC_PER_SEC;

class PulseClick {
public:
    explicit PulseClick(ClickRequests& requests)
        : requests_(requests)
    {
    }

    void run()
    {
        loop_ = pa_mainloop_new();
        if (!loop_)
            return;
        api_ = pa_mainloop_get_api(loop_);
        bell_ = api_->io_new(api_, requests_.bell, PA_IO_EVENT_INPUT, onBell, this);
        // The start-up click was asked for before this thread ran; the server is opened at once
        // in any case, so that it is heard soon after the window comes up.
        startedAt_ = ClickRequests::now();
        readRequests();
        if (!requests_.quitting() && !context_)
            connect();
        int result = 0;
        pa_mainloop_run(loop_, &result);
        close();
        api_->io_free(bell_);
        pa_mainloop_free(loop_);
    }

private:
    static void onBell(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self)
    {
        static_cast<PulseClick*>(self)->readRequests();
    }

    static void onContextState(pa_context* context, void* self)
    {
        auto* me = static_cast<PulseClick*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            me->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            me->fail();
            break;
        default:
            break;
        }
    }

    static void onStreamState(pa_stream* stream, void* self)
    {
        auto* me = static_cast<PulseClick*>(self);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            me->ready();
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            me->fail();
            break;
        default:
            break;
        }
    }

    static void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        static_cast<PulseClick*>(self)->fail();
    }

    static void onIdle(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        static_cast<PulseClick*>(self)->cork(true);
    }

    void readRequests()
    {
        requests_.clearBell();
        if (requests_.quitting()) {
            pa_mainloop_quit(loop_, 0);
            return;
        }
        const std::uint64_t plays = requests_.plays();
        if (plays == seen_)
            return;
        seen_ = plays;
        pending_ = true;
        // One asked for before this thread ran could not play until now.
        pendingSince_ = std::max(requests_.lastPlay(), startedAt_);
        serve();
    }

    // Plays the click asked for, or opens the server for it when allowed.
    void serve()
    {
        if (!pending_)
            return;
        const std::int64_t now = ClickRequests::now();
        if (now - pendingSince_ > MaxLate) {
            pending_ = false;
        } else if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
            pending_ = false;
            start();
        } else if (!context_ && now >= retryAt_) {
            connect();
        }
    }

    void connect()
    {
        context_ = pa_context_new(api_, "Orlet");
        if (!context_) {
            fail();
            return;
        }
        pa_context_set_state_callback(context_, onContextState, this);
        deadline_ = pa_context_rttime_new(context_, pa_rtclock_now() + ConnectTimeout, onDeadline, this);
        // No autospawn: a click is no reason to start a sound server, least of all once per retry.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && context_)
            fail();
    }

    void openStream()
    {
        const pa_sample_spec spec {PA_SAMPLE_S16LE, std::uint32_t(requests_.sampleRate), 1};
        stream_ = pa_stream_new(context_, "Click", &spec, nullptr);
        if (!stream_) {
            fail();
            return;
        }
        pa_stream_set_state_callback(stream_, onStreamState, this);
        pa_buffer_attr buffer;
        buffer.maxlength = std::uint32_t(-1);
        buffer.tlength = std::uint32_t(pa_usec_to_bytes(TargetLatency, &spec));
        // Pre-buffering of one frame: the stream stops when a click has played out, instead of
        // asking for more every few milliseconds, and starts again on the first frame written.
        buffer.prebuf = std::uint32_t(pa_frame_size(&spec));
        buffer.minreq = std::uint32_t(-1);
        buffer.fragsize = std::uint32_t(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
                < 0
            && stream_)
            fail();
    }

    void ready()
    {
        api_->time_free(deadline_);
        deadline_ = nullptr;
        failures_ = 0;
        corked_ = false;
        serve();
    }

    // Starts the click from its beginning. Written at the server's read position, it replaces
    // whatever of the last click is still queued, and the server rewinds what it already mixed.
    void start()
    {
        if (corked_)
            cork(false);
        if (pa_stream_write(stream_, requests_.samples.constData(), size_t(requests_.samples.size()), nullptr,
                            0, PA_SEEK_RELATIVE_ON_READ)
            < 0) {
            fail();
            return;
        }
        const pa_usec_t length
            = pa_usec_t(requests_.samples.size() / 2) * PA_USEC_PER_SEC / pa_usec_t(requests_.sampleRate);
        const pa_usec_t at = pa_rtclock_now() + length + IdleCork;
        if (idle_)
            pa_context_rttime_restart(context_, idle_, at);
        else
            idle_ = pa_context_rttime_new(context_, at, onIdle, this);
    }

    void cork(bool on)
    {
        if (pa_operation* op = pa_stream_cork(stream_, on, nullptr, nullptr))
            pa_operation_unref(op);
        corked_ = on;
    }

    // The server is gone or will not serve us: close everything, so that nothing runs while
    // idle, and try again on a click after the back-off.
    void fail()
    {
        close();
        pending_ = false;
        failures_ = std::min(failures_ + 1, 16);
        retryAt_ = ClickRequests::now() + std::min(FirstRetry << (failures_ - 1), LastRetry);
    }

    void close()
    {
        for (pa_time_event** event : {&deadline_, &idle_}) {
            if (*event)
                api_->time_free(*event);
            *event = nullptr;
        }
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
    }

    ClickRequests& requests_;
    pa_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    pa_io_event* bell_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* deadline_ = nullptr; // while connecting
    pa_time_event* idle_ = nullptr;     // corks the stream once the clicks stop
    bool corked_ = false;
    std::uint64_t seen_ = 0; // requests read so far
    bool pending_ = false;   // a click is asked for and not yet started
    std::int64_t pendingSince_ = 0;
    std::int64_t startedAt_ = 0;
    int failures_ = 0; // in a row
    std::int64_t retryAt_ = 0;
};

} // namespace
} // namespace orlet

extern "C" Q_DECL_EXPORT void orlet_run_click(orlet::ClickRequests& requests)
{
    orlet::PulseClick(requests).run();
}
