#pragma once
#include <QByteArray>
#include <QObject>

class QAudioSink;
class QIODevice;
class QTimer;

namespace orlet {

// The click: each play() starts it from its beginning, cutting one still playing short. One
// audio stream stays open so that quick restarts are all heard. The device is opened on the
// first play after open() (deferred until the window is up); with no device, play() is silent.
class ClickPlayer : public QObject {
    Q_OBJECT
public:
    explicit ClickPlayer(QObject* parent = nullptr);
    ~ClickPlayer() override;

    void play();
    // Opens the audio device; until then play() only counts.
    void open();
    // How many times play() was called: the seam tests count refreshes by.
    int starts() const { return starts_; }

private:
    int starts_ = 0;
    QByteArray samples_;   // 16-bit mono PCM of the click
    QAudioSink* sink_ = nullptr;
    QIODevice* stream_ = nullptr;
    qint64 position_ = 0;  // next byte of samples_ to feed

    void restart();
    void createSink();
    void feed();

    int sampleRate_ = 0;
    bool opened_ = false;    // open() was called
    bool unavailable_ = false; // no device or no server: stay silent for good
    bool pending_ = false;   // a restart is queued
    QTimer* feeder_ = nullptr;
    qint64 silence_ = 0;   // bytes of silence fed since the click ended
};

} // namespace orlet
