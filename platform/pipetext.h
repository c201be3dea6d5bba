#pragma once
#include "platform/clipboardtext.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct wl_display;
struct wl_event_queue;

namespace orlet {

// What both Wayland readers share: the round trip that waits for the compositor within a deadline,
// which of an owner's types to ask for, and the pipe its answer comes through.

// Sends a sync on `via` (the display, or a wrapper of it that puts what it makes on `queue`) and
// runs `queue` (nullptr: the display's default queue) until it is answered. Every wait is a poll()
// that ends at the deadline, and the read follows libwayland's prepare/read protocol, so another
// thread reading the same socket (a toolkit's) is no obstacle. False at the deadline or when the
// connection fails.
bool RoundTrip(wl_display* display, wl_display* via, wl_event_queue* queue,
               std::chrono::steady_clock::time_point deadline);

// The best text type among those offered, or nullptr when none is text.
const char* BestTextType(const std::vector<std::string>& offered);

// How the bytes of a text type are encoded: only STRING names Latin-1, the others are UTF-8.
ClipboardText::Encoding TextTypeEncoding(const char* type);

// Milliseconds until the deadline, 0 once it has passed: a poll() timeout.
int MsUntil(std::chrono::steady_clock::time_point deadline);

// Reads the owner's answer from the non-blocking read end of a pipe until EOF, or only until the
// text is decided (NumberText), or its first prefixBytes bytes are in. Nothing at all is NoText;
// the deadline or an error before the end is Failed.
ClipboardText ReadTextPipe(int fd, std::chrono::steady_clock::time_point deadline,
                           ClipboardText::Encoding encoding, std::size_t prefixBytes);

} // namespace orlet
