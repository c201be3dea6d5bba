#pragma once
#include "value/numbertext.h"

#include <chrono>
#include <string>

namespace orlet {

// The longest a read of another program's clipboard may hold the window, on X11 and on Wayland
// alike, chosen so that the error box of a failed read is up within a second.
constexpr std::chrono::milliseconds ClipboardReadBudget {500};

// What one read of the clipboard found, in the three outcomes its reader tells apart.
struct ClipboardText {
    enum class Outcome {
        Text,   // `bytes` hold the text, as far as a number can reach (NumberText)
        NoText, // no owner, no text among its formats, an empty text, or an answer that is not text
        Failed, // text announced and not delivered (refused, cut off, too late), or no display
    };
    using Encoding = NumberText::Encoding;

    Outcome outcome = Outcome::NoText;
    Encoding encoding = Encoding::Utf8;
    std::string bytes;
};

} // namespace orlet
