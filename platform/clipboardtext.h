#pragma once
#include "value/numbertext.h"

#include <string>

namespace orlet {

// What one read of the clipboard found, in the three outcomes its reader tells apart.
struct ClipboardText {
    enum class Outcome {
        Text,   // `bytes` hold the text, as far as a number can reach (NumberText)
        NoText, // no owner, no text among its formats, or an answer that is not text
        Failed, // text announced and not delivered (refused, cut off, too late), or no X server
    };
    using Encoding = NumberText::Encoding;

    Outcome outcome = Outcome::NoText;
    Encoding encoding = Encoding::Utf8;
    std::string bytes;
};

} // namespace orlet
