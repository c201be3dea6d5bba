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
        : FRequests(requests)
    {
    }

    void run()
    {
        FLoop = pa_mainloop_new();
        if (!FLoop)
            return;
        FApi = pa_mainloop_get_api(FLoop);
        FBell = FApi->io_new(FApi, FRequests.bell, PA_IO_EVENT_INPUT, onBell, this);
        // The start-up click was asked for before this thread ran; the server is opened at once
        // in any case, so that it is heard soon after the window comes up.
        FStartedAt = ClickRequests::now();
        readRequests();
        if (!FRequests.quitting() && !FContext)
            connect();
        int result = 0;
        pa_mainloop_run(FLoop, &result);
        close();
        FApi->io_free(FBell);
        pa_mainloop_free(FLoop);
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
        FRequests.clearBell();
        if (FRequests.quitting()) {
            pa_mainloop_quit(FLoop, 0);
            return;
        }
        const std::uint64_t plays = FRequests.plays();
        if (plays == FSeen)
            return;
        FSeen = plays;
        FPending = true;
        // One asked for before this thread ran could not play until now.
        FPendingSince = std::max(FRequests.lastPlay(), FStartedAt);
        serve();
    }

    // Plays the click asked for, or opens the server for it when allowed.
    void serve()
    {
        if (!FPending)
            return;
        const std::int64_t now = ClickRequests::now();
        if (now - FPendingSince > MaxLate) {
            FPending = false;
        } else if (FStream && pa_stream_get_state(FStream) == PA_STREAM_READY) {
            FPending = false;
            start();
        } else if (!FContext && now >= FRetryAt) {
            connect();
        }
    }

    void connect()
    {
        FContext = pa_context_new(FApi, "Orlet");
        if (!FContext) {
            fail();
            return;
        }
        pa_context_set_state_callback(FContext, onContextState, this);
        FDeadline = pa_context_rttime_new(FContext, pa_rtclock_now() + ConnectTimeout, onDeadline, this);
        // No autospawn: a click is no reason to start a sound server, least of all once per retry.
        if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && FContext)
            fail();
    }

    void openStream()
    {
        const pa_sample_spec spec {PA_SAMPLE_S16LE, std::uint32_t(FRequests.sampleRate), 1};
        FStream = pa_stream_new(FContext, "Click", &spec, nullptr);
        if (!FStream) {
            fail();
            return;
        }
        pa_stream_set_state_callback(FStream, onStreamState, this);
        pa_buffer_attr buffer;
        buffer.maxlength = std::uint32_t(-1);
        buffer.tlength = std::uint32_t(pa_usec_to_bytes(TargetLatency, &spec));
        // Pre-buffering of one frame: the stream stops when a click has played out, instead of
        // asking for more every few milliseconds, and starts again on the first frame written.
        buffer.prebuf = std::uint32_t(pa_frame_size(&spec));
        buffer.minreq = std::uint32_t(-1);
        buffer.fragsize = std::uint32_t(-1);
        if (pa_stream_connect_playback(FStream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
                < 0
            && FStream)
            fail();
    }

    void ready()
    {
        FApi->time_free(FDeadline);
        FDeadline = nullptr;
        FFailures = 0;
        FCorked = false;
        serve();
    }

    // Starts the click from its beginning. Written at the server's read position, it replaces
    // whatever of the last click is still queued, and the server rewinds what it already mixed.
    void start()
    {
        if (FCorked)
            cork(false);
        if (pa_stream_write(FStream, FRequests.samples.constData(), size_t(FRequests.samples.size()), nullptr,
                            0, PA_SEEK_RELATIVE_ON_READ)
            < 0) {
            fail();
            return;
        }
        const pa_usec_t length
            = pa_usec_t(FRequests.samples.size() / 2) * PA_USEC_PER_SEC / pa_usec_t(FRequests.sampleRate);
        const pa_usec_t at = pa_rtclock_now() + length + IdleCork;
        if (FIdle)
            pa_context_rttime_restart(FContext, FIdle, at);
        else
            FIdle = pa_context_rttime_new(FContext, at, onIdle, this);
    }

    void cork(bool on)
    {
        if (pa_operation* op = pa_stream_cork(FStream, on, nullptr, nullptr))
            pa_operation_unref(op);
        FCorked = on;
    }

    // The server is gone or will not serve us: close everything, so that nothing runs while
    // idle, and try again on a click after the back-off.
    void fail()
    {
        close();
        FPending = false;
        FFailures = std::min(FFailures + 1, 16);
        FRetryAt = ClickRequests::now() + std::min(FirstRetry << (FFailures - 1), LastRetry);
    }

    void close()
    {
        for (pa_time_event** event : {&FDeadline, &FIdle}) {
            if (*event)
                FApi->time_free(*event);
            *event = nullptr;
        }
        if (FStream) {
            pa_stream_set_state_callback(FStream, nullptr, nullptr);
            pa_stream_disconnect(FStream);
            pa_stream_unref(FStream);
            FStream = nullptr;
        }
        if (FContext) {
            pa_context_set_state_callback(FContext, nullptr, nullptr);
            pa_context_disconnect(FContext);
            pa_context_unref(FContext);
            FContext = nullptr;
        }
    }

    ClickRequests& FRequests;
    pa_mainloop* FLoop = nullptr;
    pa_mainloop_api* FApi = nullptr;
    pa_io_event* FBell = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;
    pa_time_event* FDeadline = nullptr; // while connecting
    pa_time_event* FIdle = nullptr;     // corks the stream once the clicks stop
    bool FCorked = false;
    std::uint64_t FSeen = 0; // requests read so far
    bool FPending = false;   // a click is asked for and not yet started
    std::int64_t FPendingSince = 0;
    std::int64_t FStartedAt = 0;
    int FFailures = 0; // in a row
    std::int64_t FRetryAt = 0;
};

} // namespace
} // namespace orlet

extern "C" Q_DECL_EXPORT void orlet_run_click(orlet::ClickRequests& requests)
{
    orlet::PulseClick(requests).run();
}
