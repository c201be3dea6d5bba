// The 32-bit value read as an IEEE-754 single, as decimal text and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlet {

// 15 significant digits (rounded half up from the 18 correctly rounded ones), in fixed
// notation from 0.0001 up to 10^15 and scientific ("1.5E-7", "3E38") outside;
// "NAN", "INF", "-INF"; both zeros give "0".
std::string FormatSingle(std::int32_t bits, char decimalSeparator = '.');

// Reads [spaces][sign][digits][separator digits][E[sign]digits][spaces]; the number is
// rounded to double, then to single. Empty when the text breaks that syntax or when
// the double reaches 2^128 - 2^103, the first value that would round past the
// largest finite single.
std::optional<std::int32_t> ParseSingle(std::string_view text, char decimalSeparator = '.');

} // namespace orlet
