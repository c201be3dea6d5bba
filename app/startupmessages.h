#pragma once

namespace orlet {

// Qt ends the process with an abort (and a core dump) when no display answers: no X server, no
// Wayland compositor. Until the application object stands, Qt's messages are held back; if it
// cannot open a display the program says so in one line and ends in order, else they are passed
// on as they came.
void HoldStartupMessages();
void ReleaseStartupMessages();

} // namespace orlet
