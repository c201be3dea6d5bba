// Integer text forms of the 32-bit value: hexadecimal, signed and unsigned decimal,
// the signed 16-bit hint, octal, binary and the nibble text.
// Texts are byte strings; every byte is compared as unsigned. No parse reports an
// error: a text that does not follow its form gives the fallback.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlet {

// Drops every leading and trailing byte of code 0x20 or less.
std::string TrimText(std::string_view text);

// Upper-case hexadecimal of the unsigned reading, zero-filled to `digits`; never truncated.
std::string FormatHex(std::int32_t value, int digits);
std::string FormatSigned(std::int32_t value);
std::string FormatUnsigned(std::int32_t value);
// The low 16 bits as a signed 16-bit number.
std::string FormatSigned16(std::int32_t value);
// The low `digits` octal digits, zero-filled.
std::string FormatOct(std::int32_t value, int digits);
// `digits` characters showing bit 31 first, then bit 30, and so on.
std::string FormatBin(std::int32_t value, int digits);
// A space and one upper-case hexadecimal digit: the text of a nibble field.
std::string NibbleText(int nibble);

// Exactly one integer and nothing else after leading spaces: decimal with or without
// a sign (range checked), or hexadecimal after "$", "x", "X", "0x" or "0X" (at most
// eight significant digits, read as the 32-bit pattern).
std::int32_t ParseInteger(std::string_view text, std::int32_t defaultValue);
// Bare hexadecimal digits after trimming; 0 for anything else.
std::int32_t ParseHexText(std::string_view text);
// A leading unsigned decimal number up to 4294967295; what follows the digits is
// ignored; 0 when no number can be read.
std::int32_t ParseUnsigned(std::string_view text);
// Octal digits only, the low 32 bits of their value; `fallback` on any other byte.
std::int32_t ParseOct(std::string_view text, std::int32_t fallback);
// Binary digits only, the low 32 bits of their value; `fallback` on any other byte.
std::int32_t ParseBin(std::string_view text, std::int32_t fallback);

} // namespace orlet
