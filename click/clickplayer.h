#pragma once
#include <QObject>

#include <future>
#include <memory>
#include <thread>

namespace orlet {
class ClickRequests;

// The click: each play() starts it from its beginning, cutting one still playing short. The
// sound server is the business of an audio thread of the player's own, which open() starts: it
// loads the audio module and plays what play() asks for; play() only hands the request over and
// never waits. With no module or no server the click is silent.
class ClickPlayer : public QObject {
    Q_OBJECT
public:
    explicit ClickPlayer(QObject* parent = nullptr);
    ~ClickPlayer() override;

    void play();
    // Starts the audio thread, which the window does once it is up: loading the sound libraries
    // beside the start-up slowed it down. A click asked for before is played then.
    void open();
    // How many times play() was called: the seam tests count refreshes by.
    int starts() const { return FStarts; }

private:
    int FStarts = 0;
    bool FRinging = false; // a click was asked for in the event being handled
    std::shared_ptr<ClickRequests> FRequests;
    std::thread FThread;
    std::future<void> FFinished;
};

} // namespace orlet
