#pragma once

namespace orlet {

// Called once the run loop has ended: on X11 the text we own would die with us, so a small keeper
// process takes the clipboard over, whether or not a clipboard manager runs. On Wayland wl-copy
// takes it where the compositor offers data-control; elsewhere the program stays a moment, window
// gone, for the compositor to fetch its own copy. Never waits long.
void KeepClipboardAfterExit();

} // namespace orlet
