// The 32-bit value as four 8-bit characters, most significant byte first, with the
// codes 0 to 31 written as bracketed names such as "[NUL]".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlet {

// The names of the codes 0 to 31, used in both directions.
extern const std::array<std::string_view, 32> ControlNames;

std::string FormatAscii(std::int32_t value);
// Replaces the bracketed names (case-sensitive) by their codes, then the last four
// characters form the low end of the value. Never fails.
std::int32_t ParseAscii(std::string_view text);

} // namespace orlet
