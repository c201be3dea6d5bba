#include "clickplayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QList>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orlet {

namespace {

// Refill period. The stream's buffer (kBufferMs) must outlast a few late ticks.
constexpr int kFeedMs = 10;
// Small enough that a restart is heard at once, large enough not to underrun on a busy machine.
constexpr int kBufferMs = 60;
// After this much silence the stream is paused so that an idle window costs no CPU.
constexpr int kIdleMs = 1000;

std::uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | u[1] << 8 | u[2] << 16 | std::uint32_t(u[3]) << 24;
}

std::uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(u[0] | u[1] << 8);
}

// The samples of a RIFF WAVE holding 16-bit mono PCM, and its rate; nothing for anything else.
QByteArray readWave(const QByteArray& file, int& rate)
{
    rate = 0;
    if (file.size() < 12 || std::memcmp(file.constData(), "RIFF", 4) != 0
        || std::memcmp(file.constData() + 8, "WAVE", 4) != 0)
        return {};
    bool pcm16mono = false;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const char* chunk = file.constData() + at;
        const qsizetype size = le32(chunk + 4);
        const qsizetype body = at + 8;
        const qsizetype available = std::min<qsizetype>(size, file.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            const char* fmt = chunk + 8;
            pcm16mono = le16(fmt) == 1 && le16(fmt + 2) == 1 && le16(fmt + 14) == 16;
            rate = int(le32(fmt + 4));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!pcm16mono || rate <= 0)
                break;
            return file.mid(body, available & ~qsizetype(1));
        }
        at = body + size + (size & 1); // chunks are padded to an even length
    }
    rate = 0;
    return {};
}

} // namespace

ClickPlayer::ClickPlayer(QObject* parent)
    : QObject(parent)
{
    QFile file(QStringLiteral(":/click.wav"));
    if (file.open(QIODevice::ReadOnly))
        samples_ = readWave(file.readAll(), sampleRate_);
}

ClickPlayer::~ClickPlayer()
{
    if (!sink_)
        return;
    sink_->stop();
    // The sound library answers the drain it requests after each underrun on its own thread,
    // to the sink object, even when that reply arrives after the sink was closed; deleting the
    // sink here crashed a test run once. A closed sink holds no stream, so it is kept until the
    // process ends (reachable, so leak checkers stay quiet).
    static auto* retired = new QList<QAudioSink*>;
    sink_->setParent(nullptr);
    retired->append(sink_);
}

void ClickPlayer::open()
{
    // Only a flag: talking to the sound server costs a few milliseconds, which the first
    // click after the window is up can pay instead of the start-up.
    opened_ = true;
}

void ClickPlayer::play()
{
    ++starts_;
    if (!opened_ || unavailable_)
        return;
    position_ = 0;
    silence_ = 0;
    // The stream is written once control is back in the event loop: plays within one event
    // (a refresh and its nested one) then give one click, the last cutting the first short
    // before any of it is heard, and play() never waits on the sound server.
    if (!pending_) {
        pending_ = true;
        QMetaObject::invokeMethod(this, &ClickPlayer::restart, Qt::QueuedConnection);
    }
}

void ClickPlayer::restart()
{
    pending_ = false;
    if (!sink_) {
        createSink();
        if (!sink_)
            return;
    }
    if (sink_->state() == QAudio::SuspendedState)
        sink_->resume();
    feed();
    if (!feeder_->isActive())
        feeder_->start();
}

void ClickPlayer::createSink()
{
    if (samples_.isEmpty()) {
        unavailable_ = true;
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        unavailable_ = true;
        return;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate_);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    sink_ = new QAudioSink(device, format, this);
    sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
    // Push mode: the stream stays open and plays silence between clicks, so a restart only
    // moves our read position and is never lost in the set-up of a new stream.
    stream_ = sink_->start();
    if (!stream_) {
        delete sink_;
        sink_ = nullptr;
        unavailable_ = true;
        return;
    }
    feeder_ = new QTimer(this);
    feeder_->setInterval(kFeedMs);
    feeder_->setTimerType(Qt::PreciseTimer);
    connect(feeder_, &QTimer::timeout, this, &ClickPlayer::feed);
}

void ClickPlayer::feed()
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
    if (position_ >= samples_.size() && silence_ >= 2LL * sampleRate_ * kIdleMs / 1000) {
        feeder_->stop();
        sink_->suspend();
    }
}

} // namespace orlet
