// Slow, literal versions of the text rules, written from the rules alone and sharing
// nothing with value/, so that the fuzz targets have something independent to agree with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ref {

std::string Trim(std::string_view text);
std::int32_t Integer(std::string_view text, std::int32_t defaultValue);
std::int32_t HexText(std::string_view text);
std::int32_t Unsigned(std::string_view text);
std::int32_t Oct(std::string_view text, std::int32_t fallback);
std::int32_t Bin(std::string_view text, std::int32_t fallback);
std::int32_t Ascii(std::string_view text);
std::string FormatAscii(std::int32_t value);
std::optional<std::int32_t> Single(std::string_view text, char separator);
std::string FormatSingle(std::int32_t bits, char separator);

// The twelve values whose four bytes spell "[" + a two-letter name + "]": the only ones
// the string field does not give back, with the code each reads as.
std::optional<std::int32_t> BracketedTwoLetterName(std::int32_t value);

} // namespace ref
