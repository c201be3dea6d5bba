// The 32-bit value read as an IEEE-754 single, as decimal text and back.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlet {

// 15 significant digits (rounded half up from the 18 correctly rounded ones), in fixed
// notation from 0.0001 up to 10^15 and scientific ("1.5E-7", "3E38") outside;
// "NAN", "INF", "-INF"; both zeros give "0".
std::string FormatSingle(std::int32_t bits, char decimalSeparator = '.');

// The longest of those texts, "-1.23456789012345E-38".
inline constexpr std::size_t MaxSingleTextLength = 21;

// A buffer this long takes the text without a copy: it is built with whole-word stores
// that may reach past its end.
inline constexpr std::size_t SingleTextBuffer = 32;

// The same text written to [first, last) without allocating, as std::to_chars writes:
// the end of the text, or last with std::errc::value_too_large when it does not fit.
std::to_chars_result FormatSingle(char* first, char* last, std::int32_t bits, char decimalSeparator = '.');

// Reads [spaces][sign][digits][separator digits][E[sign]digits][spaces]; the number is
// rounded to double, then to single. Empty when the text breaks that syntax or when
// the double reaches 2^128 - 2^103, the first value that would round past the
// largest finite single.
inline std::optional<std::int32_t> ParseSingle(std::string_view text, char decimalSeparator = '.');

namespace detail {

// ParseSingle's answer as one word: the pattern in the low half, and ParseSingleReads set
// when the text reads. The out-of-line part returns this word rather than the
// std::optional, which GCC hands back through memory, to be read again by a load that
// waits for the stores.
inline constexpr std::uint64_t ParseSingleReads = std::uint64_t {1} << 32;
std::uint64_t ParseSingleWord(std::string_view text, char decimalSeparator);

} // namespace detail

inline std::optional<std::int32_t> ParseSingle(std::string_view text, char decimalSeparator)
{
    const std::uint64_t word = detail::ParseSingleWord(text, decimalSeparator);
    if ((word & detail::ParseSingleReads) == 0)
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
}

} // namespace orlet
