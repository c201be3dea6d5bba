#pragma once
#include <QByteArray>
#include <QObject>

namespace orlet {
class ClickOutput;

// The click: each play() starts it from its beginning, cutting one still playing short. The
// audio module is loaded and the device opened on the first play after open() (which the window
// calls once it is up); with no module or no device, play() is silent.
class ClickPlayer : public QObject {
    Q_OBJECT
public:
    explicit ClickPlayer(QObject* parent = nullptr);
    ~ClickPlayer() override;

    void play();
    // Allows the audio device to be opened; until then play() only counts.
    void open();
    // How many times play() was called: the seam tests count refreshes by.
    int starts() const { return starts_; }

private:
    void restart();
    void createOutput();

    int starts_ = 0;
    QByteArray samples_; // 16-bit mono PCM of the click
    int sampleRate_ = 0;
    bool opened_ = false;      // open() was called
    bool unavailable_ = false; // no module or no device: stay silent for good
    bool pending_ = false;     // a restart is queued
    ClickOutput* output_ = nullptr;
};

} // namespace orlet
