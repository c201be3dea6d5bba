#include "keeper/handover.h"

#include "keeper/watchedtext.h"

#include "platform/helperpath.h"
#include "platform/keeperprocess.h"
#include "platform/targetsrequestwatch.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <memory>

namespace orlet {
namespace {

// The bounds of the steps. A desktop asks what we copied within a few milliseconds of the copy
// and fetches its own copy within about 25 ms; a keeper owns the clipboard within about 20 ms.
constexpr int DesktopAsksWaitMs = 300;
constexpr int KeeperWaitMs = 500;
constexpr int ReleaseWaitMs = 300;
constexpr int FetchWaitMs = 300;
// How often a wait looks again at what it waits for.
constexpr int LookAgainMs = 5;

} // namespace

HandOver::HandOver(const Session& session, QObject* parent)
    : QObject(parent),
      FSession(session),
      FStep(new QTimer(this))
{
    FStep->setSingleShot(true);
}

HandOver::~HandOver() = default;

void HandOver::expectCopy()
{
    if (!FSession.onXwayland() || FDesktopAsks)
        return;
    FDesktopAsks = new TargetsRequestWatch(this);
    // Queued: the watch reports from inside Qt's handling of the request.
    connect(
        FDesktopAsks, &TargetsRequestWatch::asked, this, [this] { FAsked = true; }, Qt::QueuedConnection);
}

bool HandOver::needed() const
{
    return FSession.kind() != Session::Kind::Offscreen && QGuiApplication::clipboard()->ownsClipboard();
}

void HandOver::start()
{
    if (FRunning || FFinished)
        return;
    FRunning = true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!needed()) {
        QTimer::singleShot(0, this, &HandOver::finish);
        return;
    }
    // Taken before anything of ours reads the text, which must not count as a fetch.
    FWatched = qobject_cast<const WatchedText*>(clipboard->mimeData());
    if (FDesktopAsks && FDesktopAsks->watching() && !FAsked) {
        waitWhile(&HandOver::notYetAsked, DesktopAsksWaitMs, &HandOver::startKeeper);
        return;
    }
    QTimer::singleShot(0, this, &HandOver::startKeeper);
}

bool HandOver::notYetAsked() const { return !FAsked; }

void HandOver::startKeeper()
{
    auto* keeper = new KeeperProcess(this);
    connect(keeper, &KeeperProcess::tookOver, this, &HandOver::keeperTookOver);
    connect(keeper, &KeeperProcess::failed, this, &HandOver::keeperFailed);
    const QString backEnd = FSession.onWayland() ? QStringLiteral("--wayland") : QStringLiteral("--x11");
    keeper->start(HelperPath(QStringLiteral("orlet-keep-clipboard")), {backEnd},
                  QGuiApplication::clipboard()->text().toUtf8(), KeeperWaitMs);
}

void HandOver::keeperTookOver()
{
    // Qt hands what it still owns to a clipboard manager when it shuts down, and waits seconds for
    // it: once it has seen the keeper take the clipboard, nothing is left to hand over.
    waitWhile(&HandOver::stillOwned, ReleaseWaitMs, &HandOver::release);
}

void HandOver::keeperFailed()
{
    // Nobody can hold it after us: stay until the desktop (or a clipboard manager) has fetched its
    // own copy. A text not of our own kind cannot tell, and gets the whole wait.
    if (FSession.onWayland())
        waitWhile(&HandOver::notYetFetched, FetchWaitMs, &HandOver::finish);
    else
        finish();
}

bool HandOver::stillOwned() const { return QGuiApplication::clipboard()->ownsClipboard(); }

bool HandOver::notYetFetched() const
{
    return QGuiApplication::clipboard()->ownsClipboard() && (!FWatched || !FWatched->fetched());
}

void HandOver::release()
{
    // The primary selection too, or Qt would hand that over at shut-down.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (FSession.onX11() && clipboard->ownsSelection())
        clipboard->clear(QClipboard::Selection);
    finish();
}

void HandOver::waitWhile(bool (HandOver::*keepWaiting)() const, int boundMs, void (HandOver::*then)())
{
    // A look every few milliseconds from the event loop: what we wait for arrives as events that
    // Qt handles there, and not every one of them is a signal.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    FStep->disconnect();
    connect(FStep, &QTimer::timeout, this, [this, keepWaiting, boundMs, then, waited] {
        if (waited->elapsed() >= boundMs || !(this->*keepWaiting)()) {
            (this->*then)();
            return;
        }
        FStep->start(LookAgainMs);
    });
    FStep->start(0);
}

void HandOver::finish()
{
    if (FFinished)
        return;
    FFinished = true;
    FRunning = false;
    FStep->stop();
    emit finished();
}

} // namespace orlet
