#pragma once
#include <QByteArray>

namespace genassets {

// The refresh click: a RIFF WAVE file, PCM mono 16-bit at 44,100 Hz, 957 frames, whose loudest
// sample is exactly 5,589.
QByteArray ClickWave();

} // namespace genassets
