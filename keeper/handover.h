#pragma once

namespace orlet {

// Called once the run loop has ended: on X11 the text we own would die with us, so a small keeper
// process takes the clipboard over, whether or not a clipboard manager runs. Never waits long.
void KeepClipboardAfterExit();

} // namespace orlet
