/*
 * Reads numbers from text and writes them back by plain steps that can be checked by hand, keeping
 * no state between calls. Integer and Unsigned compare the significant digits with a limit as text
 * before doing arithmetic, while Oct and Bin weigh digits from the right and let high bits fall
 * away. HexText is Trim followed by Integer. Ascii, FormatAscii and BracketedTwoLetterName share
 * one table of control names. Single leaves the rounding of decimals to strtod, and FormatSingle
 * starts from the digits snprintf gives.
 */
#include "reference.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ref {
namespace {

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

bool IsHex(char c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c)
{
    if (IsDecimal(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// An empty string passes, so a caller that needs at least one digit tests for that first.
bool AllOf(std::string_view s, bool (*pred)(char))
{
    for (char c : s)
        if (!pred(c))
            return false;
    return true;
}

// A text of zeros leaves an empty string, which AtMost takes as shorter than the limit and
// DecimalValue reads as 0.
std::string_view DropLeadingZeros(std::string_view digits)
{
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// digits (no leading zeros) <= limit (no leading zeros), compared as strings so no
// arithmetic can wrap whatever the length.
bool AtMost(std::string_view digits, std::string_view limit)
{
    if (digits.size() != limit.size())
        return digits.size() < limit.size();
    // At equal length, character order is numeric order: "2147483648" is above "2147483647" at the
    // last digit.
    return digits <= limit;
}

// Callers pass digits that AtMost has held to ten at most, so 64 bits cannot overflow.
std::uint64_t DecimalValue(std::string_view digits)
{
    std::uint64_t v = 0;
    for (char c : digits)
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

// The index is the control code itself, so the order must stay: entry 10 is "LF".
const char* const Names[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

// Goes through the text once and never rescans what it has put in. The searched name must not be
// empty, or pos would stop advancing.
void ReplaceAll(std::string& s, const std::string& from, char to)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(s, pos, hit - pos);
        out.push_back(to);
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    s = out;
}

} // namespace

std::string Trim(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // blank.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Only leading spaces are dropped; a trailing one fails the digit tests and gives the default. A
// sign admits decimal digits alone, so "-$5" is rejected.
std::int32_t Integer(std::string_view text, std::int32_t defaultValue)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return defaultValue;

    if (text.front() == '-' || text.front() == '+') {
        const bool minus = text.front() == '-';
        const std::string_view digits = text.substr(1);
        if (digits.empty() || !AllOf(digits, IsDecimal))
            return defaultValue;
        const std::string_view significant = DropLeadingZeros(digits);
        if (!AtMost(significant, minus ? "2147483648" : "2147483647"))
            return defaultValue;
        // Held in 64 bits so that 2147483648 can be negated before it is narrowed to the lowest
        // 32-bit value.
        const std::int64_t n = static_cast<std::int64_t>(DecimalValue(significant));
        return static_cast<std::int32_t>(minus ? -n : n);
    }

    std::string_view hex;
    bool isHex = false;
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') {
        hex = text.substr(1);
        isHex = true;
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = text.substr(2);
        isHex = true;
    }
    if (isHex) {
        if (hex.empty() || !AllOf(hex, IsHex))
            return defaultValue;
        const std::string_view significant = DropLeadingZeros(hex);
        // Eight significant digits fill 32 bits, so "$FFFFFFFF" is accepted and gives -1, though
        // plain decimal stops at 2147483647.
        if (significant.size() > 8)
            return defaultValue;
        std::uint32_t v = 0;
        for (char c : significant)
            v = v * 16 + static_cast<std::uint32_t>(HexValue(c));
        return static_cast<std::int32_t>(v);
    }

    if (!AllOf(text, IsDecimal))
        return defaultValue;
    const std::string_view significant = DropLeadingZeros(text);
    if (!AtMost(significant, "2147483647"))
        return defaultValue;
    return static_cast<std::int32_t>(DecimalValue(significant));
}

// The added prefix forces the hexadecimal branch of Integer. A text with its own prefix fails
// there ("$1F" becomes "0x$1F"), and it gives 0, as does an empty text.
std::int32_t HexText(std::string_view text) { return Integer("0x" + Trim(text), 0); }

// Reads the leading digits and ignores what follows, so "12ab" gives 12. White space may stand
// before and after the sign.
std::int32_t Unsigned(std::string_view text)
{
    auto white = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    while (!text.empty() && white(text.front()))
        text.remove_prefix(1);
    bool minus = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        minus = text.front() == '-';
        text.remove_prefix(1);
        while (!text.empty() && white(text.front()))
            text.remove_prefix(1);
    }
    std::size_t n = 0;
    while (n < text.size() && IsDecimal(text[n]))
        ++n;
    if (n == 0)
        return 0;
    const std::string_view significant = DropLeadingZeros(text.substr(0, n));
    if (!AtMost(significant, "4294967295"))
        return 0;
    const std::uint64_t v = DecimalValue(significant);
    // A minus is accepted before zero alone: "-0" and "-5" both give 0, the second as a rejection.
    if (minus && v != 0)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::int32_t Oct(std::string_view text, std::int32_t fallback)
{
    // Weights 8^position modulo 2^32; from position 11 on they are 0.
    std::uint64_t sum = 0;
    // Runs over the whole text even where digits no longer weigh anything, since a wrong character
    // anywhere gives the fallback. An empty text gives 0.
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char c = text[text.size() - 1 - position];
        if (c < '0' || c > '7')
            return fallback;
        // The digit at position 10 is shifted by 30 and can reach bit 32, which the narrowing
        // below drops: eleven sevens give -1.
        if (position <= 10)
            sum += static_cast<std::uint64_t>(c - '0') << (3 * position);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
}

std::int32_t Bin(std::string_view text, std::int32_t fallback)
{
    std::uint64_t sum = 0;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char c = text[text.size() - 1 - position];
        if (c != '0' && c != '1')
            return fallback;
        // Higher ones are checked but not added; a shift by 64 or more would be undefined.
        if (c == '1' && position < 32)
            sum += std::uint64_t {1} << position;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
}

// Names become single characters before the last four are kept, so a name counts as one. "1[LF]"
// gives 0x310A, the first character ending up highest.
std::int32_t Ascii(std::string_view text)
{
    std::string s(text);
    for (int code = 1; code < 32; ++code)
        ReplaceAll(s, std::string("[") + Names[code] + "]", static_cast<char>(code));
    ReplaceAll(s, "[NUL]", '\0');
    if (s.size() > 4)
        s = s.substr(s.size() - 4);
    std::uint32_t v = 0;
    for (char c : s)
        v = v * 256 + static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(v);
}

// Goes from the highest byte down and always shows four, so 65 gives "[NUL][NUL][NUL]A".
std::string FormatAscii(std::int32_t value)
{
    std::string out;
    for (int byte = 3; byte >= 0; --byte) {
        const auto c = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * byte));
        if (c < 32)
            out += std::string("[") + Names[c] + "]";
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::optional<std::int32_t> BracketedTwoLetterName(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int code = 0; code < 32; ++code) {
        const char* name = Names[code];
        // Two letters and two brackets fill exactly four bytes. 0x5B4C465D spells "[LF]", which
        // Ascii would read as 10.
        if (std::strlen(name) != 2)
            continue;
        const std::uint32_t spelled = (std::uint32_t {'['} << 24) | (std::uint32_t(name[0]) << 16)
            | (std::uint32_t(name[1]) << 8) | std::uint32_t {']'};
        if (u == spelled)
            return code;
    }
    return std::nullopt;
}

std::optional<std::int32_t> Single(std::string_view text, char separator)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool minus = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        minus = text[i++] == '-';
    std::string whole, fraction;
    bool sawSeparator = false;
    while (i < n && IsDecimal(text[i]))
        whole.push_back(text[i++]);
    if (i < n && text[i] == separator) {
        sawSeparator = true;
        ++i;
        while (i < n && IsDecimal(text[i]))
            fraction.push_back(text[i++]);
    }
    // A separator alone is enough and reads as zero, whereas an empty text, a lone sign or "E5" is
    // rejected.
    if (whole.empty() && fraction.empty() && !sawSeparator)
        return std::nullopt;
    long exponent = 0;
    // The digits after the letter may be missing, so "1E" reads as 1.
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool expMinus = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            expMinus = text[i++] == '-';
        long magnitude = 0;
        // Stops once the magnitude reaches 500, which bounds it at 4999. A digit still left then
        // fails the end test, so "1E5000" is rejected while "1E-4999" is read and underflows to
        // zero.
        while (i < n && IsDecimal(text[i]) && magnitude < 500)
            magnitude = magnitude * 10 + (text[i++] - '0');
        exponent = expMinus ? -magnitude : magnitude;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return std::nullopt;

    // strtod rounds the exact decimal to nearest, whatever its length.
    const std::string decimal = (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction)
        + "e" + std::to_string(exponent);
    errno = 0;
    const double d = std::strtod(decimal.c_str(), nullptr);
    // The limit lies halfway between the largest single and 2^128; from there on, rounding to
    // single would give infinity.
    if (d >= 0x1.ffffffp127)
        return std::nullopt;
    float f = static_cast<float>(d);
    // The sign is put on after rounding, so "-0" gives the bits 0x80000000.
    if (minus)
        f = -f;
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return static_cast<std::int32_t>(bits);
}

std::string FormatSingle(std::int32_t bits, char separator)
{
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isnan(f))
        return "NAN";
    if (std::isinf(f))
        return f < 0 ? "-INF" : "INF";
    if (f == 0)
        return "0";
    // %.17e of the exact double gives 18 significant digits rounded from the exact value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(static_cast<double>(f)));
    std::string digits;
    digits.push_back(buf[0]);
    // The text is "d.", 17 digits, then "e" at index 19, so the exponent with its sign starts at
    // index 20.
    digits.append(buf + 2, 17);
    int e = std::atoi(buf + 20) + 1; // |x| = 0.d1d2... * 10^e
    // To 15 digits, half up on the 16th digit alone.
    std::string d15 = digits.substr(0, 15);
    // Nines before the rounded digit turn to zeros and carry left. If all fifteen are nines, the
    // digits become "1" and the exponent rises by one.
    if (digits[15] >= '5') {
        int k = 14;
        while (k >= 0 && d15[static_cast<std::size_t>(k)] == '9')
            d15[static_cast<std::size_t>(k--)] = '0';
        if (k < 0) {
            d15 = "1";
            ++e;
        } else {
            ++d15[static_cast<std::size_t>(k)];
        }
    }
    while (d15.size() > 1 && d15.back() == '0')
        d15.pop_back();

    std::string out = f < 0 ? "-" : "";
    // 2^60 has e = 19 and gives "1.15292150460685E18"; the printed exponent is e - 1 because one
    // digit stands before the separator.
    if (e > 15 || e < -3) {
        out += d15[0];
        if (d15.size() > 1)
            out += separator + d15.substr(1);
        out += "E" + std::to_string(e - 1);
    } else if (e >= 1) {
        // Digits are padded with zeros up to the separator's place: "1" with e = 3 gives "100",
        // and "125" with e = 2 gives "12" and then "5".
        std::string w = d15.substr(0, std::min<std::size_t>(d15.size(), static_cast<std::size_t>(e)));
        while (w.size() < static_cast<std::size_t>(e))
            w += '0';
        out += w;
        if (d15.size() > static_cast<std::size_t>(e))
            out += separator + d15.substr(static_cast<std::size_t>(e));
    } else {
        // Here e is 0 to -3, and -e zeros follow the separator: 2^-11 has e = -3 and gives
        // "0.00048828125" with a point.
        out += "0";
        out += separator;
        out += std::string(static_cast<std::size_t>(-e), '0') + d15;
    }
    return out;
}

} // namespace ref
