#pragma once
#include <stdexcept>

namespace orlet {

// The clipboard could not be read or written; shown by the application's error box.
class ClipboardError : public std::runtime_error {
public:
    ClipboardError()
        : std::runtime_error("Cannot open clipboard")
    {
    }
};

} // namespace orlet
