#pragma once
#include "platform/clipboardtext.h"

#include <chrono>
#include <cstddef>

namespace orlet {

// Whether the compositor lets a client without a window read the clipboard (data-control).
enum class DataControl {
    Offered,
    // None among the compositor's globals, or no connection of our own (a compositor handed its
    // one socket to the caller through WAYLAND_SOCKET): it will not appear later.
    Absent,
    Unknown, // the connection failed, or the deadline came, before the globals were listed
};

struct WaylandRead {
    DataControl dataControl = DataControl::Unknown;
    ClipboardText text;
};

// Reads the Wayland clipboard (or the primary selection) on a connection of its own through the
// data-control protocol (ext_data_control_manager_v1, else zwlr_data_control_manager_v1), within
// one deadline for the whole read, connection included, so that no owner, however it misbehaves,
// holds the caller longer; Qt's clipboard waits without bound for an owner that keeps writing.
// A read goes
//   connect -> globals -> the seat's selection offer -> the best text type -> the pipe until EOF
// and every wait in it is a poll() that ends at the deadline. Only as much of the text is kept as a
// number can use (NumberText), or its first prefixBytes bytes; reading stops as soon as that is
// decided. An empty text is NoText, as no text at all is. Connects as wl_display_connect(nullptr)
// does (WAYLAND_SOCKET, else WAYLAND_DISPLAY).
WaylandRead ReadWaylandSelection(std::chrono::milliseconds budget, bool primary, std::size_t prefixBytes = 0);

} // namespace orlet
