/*
 * Converts a 32-bit value to and from hexadecimal, decimal, octal and binary text. Apart from
 * signed decimal, the formatters work on the unsigned bit pattern, because right shifts there
 * bring in zeros and terminate the digit loops. The parsers hand back a plain number, so a caller
 * cannot tell a malformed text from one that spells the fallback. ParseInteger and ParseHexText
 * rest on two strict digit readers that store a result only on success, while ParseUnsigned,
 * ParseOct and ParseBin scan for themselves with looser rules. No state is kept between calls.
 */
#include "value/integer.h"

#include <algorithm>
#include <charconv>

namespace orlet {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The digit's value, or a value above 9 for any other byte.
constexpr unsigned DecimalDigit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

// The digit's value, or -1 for any other byte.
constexpr int HexDigit(char c)
{
    const unsigned b = static_cast<unsigned char>(c);
    // Unsigned subtraction wraps bytes below '0' to huge numbers, so one comparison checks both
    // ends of the range.
    if (b - '0' < 10u)
        return static_cast<int>(b - '0');
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61).
    const unsigned lower = b | 0x20u;
    if (lower - 'a' < 6u)
        return static_cast<int>(lower - 'a' + 10);
    return -1;
}

constexpr bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The result points into the caller's bytes and must not outlive them. A text of nothing but
// blanks gives an empty view.
std::string_view TrimView(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// At least one hexadecimal digit and nothing else, at most eight of them after the
// leading zeros; the digits' 32-bit pattern.
bool ReadHexDigits(std::string_view digits, std::uint32_t& result)
{
    if (digits.empty())
        return false;
    std::uint32_t value = 0;
    int significant = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        // Counting starts at the first nonzero digit, so "000000001" passes and "123456789" fails
        // at its ninth digit, before the shift could push bits out of the value.
        if (significant > 0 || d != 0) {
            if (++significant > 8)
                return false;
        }
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    result = value;
    return true;
}

// At least one decimal digit and nothing else, the number at most `limit`. The sum is
// cut off as soon as it passes the limit, so no length of text can wrap it.
bool ReadDecimalDigits(std::string_view digits, std::uint64_t limit, std::uint64_t& result)
{
    if (digits.empty())
        return false;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const unsigned d = DecimalDigit(c);
        if (d > 9)
            return false;
        value = value * 10 + d;
        if (value > limit)
            return false;
    }
    result = value;
    return true;
}

template <typename Int> std::string DecimalText(Int value)
{
    // The longest text, "-2147483648", has 11 characters, so to_chars cannot run out of room and
    // its error code needs no check.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

} // namespace

std::string TrimText(std::string_view text) { return std::string(TrimView(text)); }

std::string FormatHex(std::int32_t value, int digits)
{
    std::uint32_t rest = static_cast<std::uint32_t>(value);
    int needed = 1;
    // The bound of 8 also keeps the shift below 32, where it would be undefined. For 0x1A, the
    // shift by 4 leaves 1 and the shift by 8 leaves 0, so two digits are needed.
    while (needed < 8 && (rest >> (4 * needed)) != 0)
        ++needed;
    std::string text(static_cast<std::size_t>(std::max(needed, digits)), '0');
    // No end check is needed: the text has room for every significant digit. FormatHex(26, 4)
    // overwrites two of four zeros and gives "001A".
    for (auto it = text.rbegin(); rest != 0; ++it, rest >>= 4)
        *it = HexDigits[rest & 15];
    return text;
}

std::string FormatSigned(std::int32_t value) { return DecimalText(value); }

std::string FormatUnsigned(std::int32_t value) { return DecimalText(static_cast<std::uint32_t>(value)); }

std::string FormatSigned16(std::int32_t value)
{
    // Bits 16 and up are dropped first, then bit 15 becomes the sign: 65535 gives "-1", 65536
    // gives "0".
    return DecimalText(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

std::string FormatOct(std::int32_t value, int digits)
{
    // A negative count would turn into an enormous size, so it is raised to 0 and gives an empty
    // text.
    std::string text(static_cast<std::size_t>(std::max(digits, 0)), '0');
    std::uint32_t rest = static_cast<std::uint32_t>(value);
    // Unlike FormatHex, this can run out of characters before digits, hence the check against
    // rend: 64 is octal 100, and with two digits it gives "00".
    for (auto it = text.rbegin(); it != text.rend() && rest != 0; ++it, rest >>= 3)
        *it = static_cast<char>('0' + (rest & 7));
    return text;
}

std::string FormatBin(std::int32_t value, int digits)
{
    std::string text(static_cast<std::size_t>(std::max(digits, 0)), '0');
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    // Past 32 characters no bits are left and the shift would go negative, so the rest stay '0' on
    // the right.
    const int shown = std::min(digits, 32);
    for (int j = 0; j < shown; ++j)
        text[static_cast<std::size_t>(j)] = static_cast<char>('0' + ((bits >> (31 - j)) & 1));
    return text;
}

std::string NibbleText(int nibble)
{
    if (nibble >= 0 && nibble < 16)
        return std::string {' ', HexDigits[nibble]};
    // Values outside 0 to 15 take more than one digit: 16 gives " 10" and -1 gives " FFFFFFFF".
    return " " + FormatHex(nibble, 1);
}

std::int32_t ParseInteger(std::string_view text, std::int32_t defaultValue)
{
    std::size_t i = 0;
    // Only spaces are skipped, and only in front; a tab or a trailing space reaches the digit
    // readers and gives the default.
    while (i < text.size() && text[i] == ' ')
        ++i;
    text.remove_prefix(i);
    if (text.empty())
        return defaultValue;

    const char first = text[0];
    if (first == '-' || first == '+') {
        const bool negative = first == '-';
        std::uint64_t magnitude = 0;
        // The negative side reaches one further, so "-2147483648" is read and "+2147483648" is
        // not. A hexadecimal prefix after a sign fails here, since '$' and 'x' are no decimal
        // digits.
        if (!ReadDecimalDigits(text.substr(1), negative ? 2147483648u : 2147483647u, magnitude))
            return defaultValue;
        const std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        // Negating as unsigned is defined even for 2147483648, whose signed negation would
        // overflow.
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }

    std::size_t prefix = 0;
    if (first == '$' || first == 'x' || first == 'X')
        prefix = 1;
    else if (first == '0' && text.size() > 1 && (text[1] == 'x' || text[1] == 'X'))
        prefix = 2;
    if (prefix != 0) {
        std::uint32_t bits = 0;
        if (!ReadHexDigits(text.substr(prefix), bits))
            return defaultValue;
        // Hexadecimal covers all 32 bits, so "$FFFFFFFF" gives -1, whereas unsigned decimal stops
        // at 2147483647.
        return static_cast<std::int32_t>(bits);
    }

    std::uint64_t number = 0;
    if (!ReadDecimalDigits(text, 2147483647u, number))
        return defaultValue;
    return static_cast<std::int32_t>(number);
}

std::int32_t ParseHexText(std::string_view text)
{
    std::uint32_t bits = 0;
    if (!ReadHexDigits(TrimView(text), bits))
        return 0;
    return static_cast<std::int32_t>(bits);
}

std::int32_t ParseUnsigned(std::string_view text)
{
    // Only these count as white space here; bytes above 0x7F never do.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
        // White space may also stand between the sign and the digits: "+ 5" reads as 5.
        while (i < n && isSpace(text[i]))
            ++i;
    }
    const std::size_t digitsBegin = i;
    std::uint64_t number = 0;
    for (; i < n; ++i) {
        const unsigned d = DecimalDigit(text[i]);
        if (d > 9)
            break;
        // The check after each digit keeps the number far from wrapping 64 bits; "4294967296"
        // gives 0, not a cut-off value.
        number = number * 10 + d;
        if (number > 4294967295u)
            return 0;
    }
    // A minus is accepted only before zero, so "-5" gives 0.
    if (i == digitsBegin || (negative && number != 0))
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

// No trimming happens, so a space gives the fallback, while an empty text skips the loop and gives
// 0.
std::int32_t ParseOct(std::string_view text, std::int32_t fallback)
{
    // Shifting the digits in from the left keeps exactly the low 32 bits of the sum.
    std::uint32_t value = 0;
    for (const char c : text) {
        const unsigned d = DecimalDigit(c);
        if (d > 7)
            return fallback;
        // "40000000000" is 2^32, so its only set bit is shifted out and the result is 0.
        value = (value << 3) | d;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ParseBin(std::string_view text, std::int32_t fallback)
{
    // A "1" at position 32 or beyond falls off the top, like any carry past 2^32.
    std::uint32_t value = 0;
    for (const char c : text) {
        const unsigned d = DecimalDigit(c);
        if (d > 1)
            return fallback;
        // As in ParseOct, an empty text never gets here and gives 0 instead of the fallback.
        value = (value << 1) | d;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace orlet
