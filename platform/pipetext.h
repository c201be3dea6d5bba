#pragma once
#include "platform/clipboardtext.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace orlet {

// What both Wayland readers share once an owner has been asked for its text: which of its types to
// ask for, and the pipe its answer comes through.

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
