#pragma once
#include "platform/session.h"

#include <QObject>
#include <QPointer>

class QTimer;

namespace orlet {
class TargetsRequestWatch;
class WatchedText;

// Hands what we own on the clipboard over to whoever keeps it after we have gone, one step after
// another as signals and timers say, each step within its bound (together well under a second):
//   [Xwayland, after a fresh copy: the desktop asks what we copied] -> the keeper process takes
//   the clipboard over -> we see that we lost it; or, where no keeper can (a Wayland desktop
//   without data-control), the desktop fetches its own copy.
// The window stays up meanwhile: some desktops pass a new owner on only while one of our windows
// has the focus.
class HandOver : public QObject {
    Q_OBJECT
public:
    HandOver(const Session& session, QObject* parent = nullptr);
    ~HandOver() override;

    // Call before a copy that must reach the desktop: on Xwayland the desktop takes it only while
    // our window has the focus, so the hand-over waits until it has asked for it.
    void expectCopy();
    // Whether there is anything to hand over: we own the clipboard on a desktop.
    bool needed() const;
    // Starts the hand-over; finished() follows once, never from inside this call.
    void start();
    bool running() const { return FRunning; }

signals:
    void finished();

private:
    void startKeeper();
    void keeperTookOver();
    void keeperFailed();
    void release();
    void waitWhile(bool (HandOver::*keepWaiting)() const, int boundMs, void (HandOver::*then)());
    bool notYetAsked() const;
    bool stillOwned() const;
    bool notYetFetched() const;
    void finish();

    Session FSession;
    bool FRunning = false;
    bool FFinished = false;
    TargetsRequestWatch* FDesktopAsks = nullptr;
    bool FAsked = false;
    QPointer<const WatchedText> FWatched;
    QTimer* FStep = nullptr;
};

} // namespace orlet
