#include "value/ascii.h"

namespace orlet {

namespace {

constexpr std::array<std::string_view, 32> Names = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

// A name of two or three letters packed into one word, first letter lowest, with its
// length on top so that "CR" and "CR" followed by code 0 differ.
constexpr std::uint32_t NameKey(std::string_view name)
{
    std::uint32_t key = static_cast<std::uint32_t>(name.size()) << 24;
    for (std::size_t i = 0; i < name.size(); ++i)
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

constexpr std::array<std::uint32_t, 32> NameKeys = [] {
    std::array<std::uint32_t, 32> keys {};
    for (std::size_t code = 0; code < 32; ++code)
        keys[code] = NameKey(Names[code]);
    return keys;
}();

// The code whose bracketed name starts at text[0] (a "["), and the name's length with
// its brackets; -1 when no name of the table stands there.
int NameAt(std::string_view text, std::size_t& length)
{
    for (std::size_t close = 3; close <= 4 && close < text.size(); ++close) {
        if (text[close] != ']')
            continue;
        const std::uint32_t key = NameKey(text.substr(1, close - 1));
        for (std::size_t code = 0; code < 32; ++code) {
            if (NameKeys[code] == key) {
                length = close + 1;
                return static_cast<int>(code);
            }
        }
    }
    return -1;
}

} // namespace

const std::array<std::string_view, 32> ControlNames = Names;

std::string FormatAscii(std::int32_t value)
{
    char text[20];
    std::size_t length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char byte = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> shift);
        if (byte < 32) {
            const std::string_view name = Names[byte];
            text[length++] = '[';
            for (const char c : name)
                text[length++] = c;
            text[length++] = ']';
        } else {
            text[length++] = static_cast<char>(byte);
        }
    }
    return std::string(text, length);
}

std::int32_t ParseAscii(std::string_view text)
{
    // Occurrences of different names cannot overlap (a name holds no bracket) and a
    // replacement puts in a control character, which cannot complete another name, so
    // one left-to-right pass gives what replacing name by name gives. Shifting every
    // resulting character in keeps the last four as bytes 3 down to 0.
    std::uint32_t value = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (byte == '[') {
            const int code = NameAt(text.substr(i), length);
            if (code >= 0)
                byte = static_cast<std::uint32_t>(code);
            else
                length = 1;
        }
        value = (value << 8) | byte;
        i += length;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace orlet
