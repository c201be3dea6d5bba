#pragma once
#include <string>

namespace orlet {

// Owns the X CLIPBOARD selection with text (UTF-8) and serves it until another program takes the
// clipboard. Writes the byte 'k' on readyFd once it owns it (a reader that has gone is no reason to
// give up the clipboard). Returns the process exit code: 0 once another owner took over, 1 when no
// display was reached or the selection could not be taken (nothing written on readyFd then).
// A display lost while serving ends the process with code 3.
int KeepX11Clipboard(const std::string& text, int readyFd);

} // namespace orlet
