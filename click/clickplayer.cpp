#include "click/clickplayer.h"

#include "click/clickoutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orlet {

namespace {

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

ClickPlayer::~ClickPlayer() = default;

void ClickPlayer::open()
{
    // Only a flag: loading the audio module and talking to the sound server cost milliseconds,
    // which the first click after the window is up can pay instead of the start-up.
    opened_ = true;
}

void ClickPlayer::play()
{
    ++starts_;
    if (!opened_ || unavailable_)
        return;
    // The click is restarted once control is back in the event loop: plays within one event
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
    if (!output_)
        createOutput();
    if (output_)
        output_->restart();
}

void ClickPlayer::createOutput()
{
    unavailable_ = true;
    if (samples_.isEmpty())
        return;
    // Beside the program when built or installed in one folder, in lib/orlet when installed apart;
    // the build tree's copy serves programs built elsewhere in the tree (the tests).
    const QString dir = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral(ORLET_CLICK_MODULE_NAME);
    for (const QString& path : {dir + u'/' + name, dir + QStringLiteral("/../lib/orlet/") + name,
                                QStringLiteral(ORLET_CLICK_MODULE_BUILT)}) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary module(path);
        auto make = reinterpret_cast<MakeClickOutput>(module.resolve(MakeClickOutputName));
        if (!make)
            continue;
        output_ = make(samples_, sampleRate_, this);
        unavailable_ = output_ == nullptr;
        return;
    }
}

} // namespace orlet
