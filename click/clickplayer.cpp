#include "click/clickplayer.h"

#include "click/clickrequests.h"

#include "platform/helperpath.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>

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

// The audio thread: loads the module and runs the click until asked to quit. A click that cannot
// be played is not heard, and nothing else depends on it: the reason goes to the log.
void runAudio(const std::shared_ptr<ClickRequests>& requests, const QStringList& paths)
{
    try {
        QString failure = QStringLiteral("not found");
        for (const QString& path : paths) {
            if (!QFileInfo::exists(path))
                continue;
            QLibrary module(path);
            if (auto run = reinterpret_cast<RunClick>(module.resolve(RunClickName))) {
                run(*requests);
                return;
            }
            failure = module.errorString();
        }
        qWarning("Orlet: no click sound: audio module %s", qUtf8Printable(failure));
    } catch (const std::exception& error) {
        qWarning("Orlet: no click sound: %s", error.what());
    } catch (...) {
        qWarning("Orlet: no click sound: the audio module failed");
    }
}

// The audio module, from the program's own modules folder only: the program must not load code
// from a folder that it did not come from.
QStringList ModulePaths()
{
    const QString path = HelperModulePath(QStringLiteral(ORLET_CLICK_MODULE_NAME));
    return path.isEmpty() ? QStringList() : QStringList {path};
}

} // namespace

ClickPlayer::ClickPlayer(QObject* parent)
    : QObject(parent)
{
    QFile file(QStringLiteral(":/click.wav"));
    int rate = 0;
    const QByteArray samples = file.open(QIODevice::ReadOnly) ? readWave(file.readAll(), rate) : QByteArray();
    if (samples.isEmpty())
        return;
    FRequests = std::make_shared<ClickRequests>(samples, rate);
}

void ClickPlayer::open()
{
    if (!FRequests || FRequests->bell < 0 || FThread.joinable())
        return;
    std::packaged_task<void()> task(
        [requests = FRequests, paths = ModulePaths()] { runAudio(requests, paths); });
    FFinished = task.get_future();
    FThread = std::thread(std::move(task));
}

ClickPlayer::~ClickPlayer()
{
    if (!FThread.joinable())
        return;
    FRequests->quit();
    // The thread closes its connection without waiting on the server, so it ends at once; should
    // it still be stuck (in loading the module, say), it is left to end with the process rather
    // than holding up the exit. It owns a share of everything it uses.
    if (FFinished.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready)
        FThread.join();
    else
        FThread.detach();
}

void ClickPlayer::play()
{
    ++FStarts;
    // Plays within one event (a refresh and its nested one) give one click: the first is
    // passed on at once and the rest are dropped until control is back in the event loop.
    if (!FRequests || FRinging)
        return;
    FRinging = true;
    FRequests->play();
    QMetaObject::invokeMethod(
        this, [this] { FRinging = false; }, Qt::QueuedConnection);
}

} // namespace orlet
