#pragma once
#include <QByteArray>

class QObject;

namespace orlet {

// The audio half of the click, loaded as a module once the window is up so that the sound
// libraries never sit on the way to the first show.
class ClickOutput {
public:
    virtual ~ClickOutput() = default;
    // Starts the click from its beginning, cutting one still playing short.
    virtual void restart() = 0;
};

// The module's one entry point: an output owned by parent, or null where no device can play.
using MakeClickOutput = ClickOutput* (*)(const QByteArray& samples, int sampleRate, QObject* parent);
inline constexpr char MakeClickOutputName[] = "orlet_make_click_output";

} // namespace orlet
