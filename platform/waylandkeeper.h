#pragma once
#include <string>

namespace orlet {

// Owns the Wayland clipboard of the first seat with text (UTF-8) through the data-control protocol
// (ext_data_control_manager_v1, else zwlr_data_control_manager_v1), which lets a process without a
// window set and serve the selection, and serves it until another source replaces it. Connects as
// wl_display_connect(nullptr) does (WAYLAND_SOCKET, else WAYLAND_DISPLAY). Writes the byte 'k' on
// readyFd once the compositor has accepted the selection. Returns the process exit code: 0 once the
// selection was taken by another source, 1 when there is no compositor, no seat, no data-control
// protocol or the compositor refused (nothing written on readyFd then), 3 when the connection was
// lost while serving.
int KeepWaylandClipboard(const std::string& text, int readyFd);

} // namespace orlet
