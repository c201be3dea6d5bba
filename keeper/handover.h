#pragma once

namespace orlet {

// Called once the run loop has ended: on X11 the text we own would die with us, so unless a
// clipboard manager takes it over, a small keeper process holds it on. Never waits long.
void KeepClipboardAfterExit();

} // namespace orlet
