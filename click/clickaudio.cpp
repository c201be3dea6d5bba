// The click's audio output: one stream kept open, into which every restart writes the click
// again from its start; silence between clicks, and a paused stream once idle.
#include "click/clickoutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QList>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace orlet {
namespace {

// Refill period. The stream's buffer (BufferMs) must outlast a few late ticks.
constexpr int FeedMs = 10;
// Small enough that a restart is heard at once, large enough not to underrun on a busy machine.
constexpr int BufferMs = 60;
// After this much silence the stream is paused so that an idle window costs no CPU.
constexpr int IdleMs = 1000;

class ClickAudio : public QObject, public ClickOutput {
public:
    ClickAudio(QAudioSink* sink, QIODevice* stream, const QByteArray& samples, int sampleRate,
               QObject* parent)
        : QObject(parent),
          sink_(sink),
          stream_(stream),
          samples_(samples),
          sampleRate_(sampleRate)
    {
        sink_->setParent(this);
        feeder_.setInterval(FeedMs);
        feeder_.setTimerType(Qt::PreciseTimer);
        connect(&feeder_, &QTimer::timeout, this, &ClickAudio::feed);
    }

    ~ClickAudio() override
    {
        sink_->stop();
        // The sound library answers the drain it requests after each underrun on its own
        // thread, to the sink object, even when that reply arrives after the sink was closed;
        // deleting the sink here crashed a test run once. A closed sink holds no stream, so it
        // is kept until the process ends (reachable, so leak checkers stay quiet).
        static auto* retired = new QList<QAudioSink*>;
        sink_->setParent(nullptr);
        retired->append(sink_);
    }

    void restart() override
    {
        position_ = 0;
        silence_ = 0;
        if (sink_->state() == QAudio::SuspendedState)
            sink_->resume();
        feed();
        if (!feeder_.isActive())
            feeder_.start();
    }

private:
    void feed()
    {
        static const char zeros[4096] = {};
        qint64 room = sink_->bytesFree() & ~qint64(1);
        while (room > 0) {
            qint64 written;
            if (position_ < samples_.size()) {
                written = stream_->write(samples_.constData() + position_,
                                         std::min(room, samples_.size() - position_));
                position_ += std::max<qint64>(written, 0);
            } else {
                written = stream_->write(zeros, std::min<qint64>(room, sizeof zeros));
                silence_ += std::max<qint64>(written, 0);
            }
            if (written <= 0)
                break;
            room -= written;
        }
        if (position_ >= samples_.size() && silence_ >= 2LL * sampleRate_ * IdleMs / 1000) {
            feeder_.stop();
            sink_->suspend();
        }
    }

    QAudioSink* sink_;
    QIODevice* stream_;
    const QByteArray samples_;
    const int sampleRate_;
    QTimer feeder_;
    qint64 position_ = 0; // next byte of samples_ to write
    qint64 silence_ = 0;  // bytes of silence written since the click ended
};

} // namespace
} // namespace orlet

extern "C" Q_DECL_EXPORT orlet::ClickOutput* orlet_make_click_output(const QByteArray& samples,
                                                                     int sampleRate, QObject* parent)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    auto* sink = new QAudioSink(device, format);
    sink->setBufferSize(format.bytesForDuration(orlet::BufferMs * 1000));
    // Push mode: the stream stays open and plays silence between clicks, so a restart only
    // moves the write position and is never lost in the set-up of a new stream.
    QIODevice* stream = sink->start();
    if (!stream) {
        delete sink;
        return nullptr;
    }
    return new orlet::ClickAudio(sink, stream, samples, sampleRate, parent);
}
