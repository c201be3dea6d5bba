#pragma once
#include <stdexcept>

namespace orlet {

// The clipboard could not be read or written; shown by the application's error box.
class ClipboardError : public std::runtime_error {
public:
    ClipboardError() : std::runtime_error("Cannot open clipboard") {}
};

// Called once the run loop has ended: on X11 the text we own would die with us, so unless a
// clipboard manager takes it over, a small keeper process holds it on. Never waits long.
void KeepClipboardAfterExit();

} // namespace orlet
