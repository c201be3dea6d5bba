#include "value/single.h"

#include "value/single_detail.h"

#include <bit>
#include <cassert>
#include <charconv>
#include <cstring>
#include <system_error>

namespace orlet {
namespace {

using detail::Uint128;

constexpr bool IsDigit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0' < 10u; }

// Adds the decimal digits from p on to `digits` (wrapping past 2^64, which only texts of
// more than 19 digits reach) and returns the end of the digits.
// Inlined at both calls, so that `digits` stays in a register.
[[gnu::always_inline]] inline const char* ReadDigits(const char* p, const char* end, std::uint64_t& digits)
{
    std::uint64_t chars;
    while (end - p >= 8 && (std::memcpy(&chars, p, 8), detail::EightDigits(chars))) {
        digits = digits * 100000000 + detail::EightDigitsValue(chars);
        p += 8;
    }
    while (p < end && IsDigit(*p))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    return p;
}

// Rounding the double to single from here on would pass the largest finite single.
constexpr double SingleOverflow = 0x1.ffffffp127; // 2^128 - 2^103

constexpr std::uint64_t Pow10_17 = 100000000000000000u;
constexpr std::uint64_t Pow10_18 = 1000000000000000000u;

// m * 2^q * 10^s rounded to nearest with ties to even, and cut toward zero; both
// below 2^64 for the scales Digits18 asks for.
struct Scaled {
    std::uint64_t rounded;
    std::uint64_t truncated;
};

Scaled Scale(std::uint64_t m, int q, int s)
{
    const int t = q + s; // the power of two left after splitting 10^s into 2^s * 5^s
    if (s < 0) {
        // Only for values of 10^18 and more, which are integers with t >= 35.
        const Uint128 numerator = static_cast<Uint128>(m) << t;
        const std::uint64_t divisor = detail::Pow5Exact(-s).limb[0];
        const std::uint64_t quotient = static_cast<std::uint64_t>(numerator / divisor);
        const std::uint64_t remainder
            = static_cast<std::uint64_t>(numerator - static_cast<Uint128>(quotient) * divisor);
        const bool up = 2 * remainder > divisor || (2 * remainder == divisor && (quotient & 1) != 0);
        return {quotient + (up ? 1 : 0), quotient};
    }
    const detail::Limbs3& p5 = detail::Pow5Exact(s);
    const Uint128 p0 = static_cast<Uint128>(m) * p5.limb[0];
    const Uint128 p1 = static_cast<Uint128>(m) * p5.limb[1] + static_cast<std::uint64_t>(p0 >> 64);
    const Uint128 p2 = static_cast<Uint128>(m) * p5.limb[2] + static_cast<std::uint64_t>(p1 >> 64);
    const std::uint64_t P0 = static_cast<std::uint64_t>(p0);
    const std::uint64_t P1 = static_cast<std::uint64_t>(p1);
    const std::uint64_t P2 = static_cast<std::uint64_t>(p2);
    if (t >= 0) {
        const std::uint64_t exact = P0 << t; // below 2^64 here, so P1 and P2 are 0
        return {exact, exact};
    }
    const int r = -t;
    std::uint64_t quotient;
    bool half;   // the bit just below the quotient
    bool sticky; // any bit below that one
    if (r >= 64) {
        const Uint128 high = (static_cast<Uint128>(P2) << 64) | P1; // P >> 64
        const int rr = r - 64;
        quotient = static_cast<std::uint64_t>(high >> rr);
        if (rr == 0) {
            half = (P0 >> 63) != 0;
            sticky = (P0 << 1) != 0;
        } else {
            half = ((high >> (rr - 1)) & 1) != 0;
            sticky = (high & ((static_cast<Uint128>(1) << (rr - 1)) - 1)) != 0 || P0 != 0;
        }
    } else {
        const Uint128 low = (static_cast<Uint128>(P1) << 64) | P0; // P2 is 0 here
        quotient = static_cast<std::uint64_t>(low >> r);
        half = ((P0 >> (r - 1)) & 1) != 0;
        sticky = (P0 & ((std::uint64_t {1} << (r - 1)) - 1)) != 0;
    }
    const bool up = half && (sticky || (quotient & 1) != 0);
    return {quotient + (up ? 1 : 0), quotient};
}

// The 18 significant digits of a finite nonzero single's magnitude, correctly rounded
// (ties to even) from its exact value, as an integer from 10^17 to 10^18 - 1, and the
// decimal exponent of the first digit.
std::uint64_t Digits18(std::uint32_t magnitudeBits, int& exponent)
{
    const std::uint32_t biased = magnitudeBits >> 23;
    std::uint64_t m = magnitudeBits & 0x7FFFFFu;
    int q = -149;
    if (biased != 0) {
        m |= 0x800000u;
        q = static_cast<int>(biased) - 150;
    }
    const int topBit = q + 63 - std::countl_zero(m); // 2^topBit <= x < 2^(topBit + 1)
    static_assert(detail::FloorLog10Pow2Min <= -149 && 127 <= detail::FloorLog10Pow2Max);
    // 10^e <= 2^topBit <= x < 2^(topBit + 1) < 10^(e + 2): the first digit is at 10^e or
    // at 10^(e + 1).
    int e = detail::FloorLog10Pow2(topBit);
    Scaled scaled = Scale(m, q, 17 - e);
    if (scaled.truncated >= Pow10_18) {
        ++e;
        scaled = Scale(m, q, 17 - e);
    }
    assert(scaled.truncated >= Pow10_17 && scaled.truncated < Pow10_18);
    if (scaled.rounded == Pow10_18) { // 9.99...95 rounded up to 10
        scaled.rounded = Pow10_17;
        ++e;
    }
    exponent = e;
    return scaled.rounded;
}

enum class Outcome { Bits, Fails, Unsure };

// ParseSingleWord's results.
constexpr std::uint64_t Reads(std::uint32_t bits) { return detail::ParseSingleReads | bits; }
constexpr std::uint64_t Fails = 0;

// N * 10^q rounded to single through double, for 0 < N < 10^19, decided from a 64-bit
// approximation wherever the double rounding cannot matter; Unsure when the value lies
// too close to a midpoint between two singles (or to the smallest subnormal's half).
inline Outcome ScaleToSingle(std::uint64_t n, std::ptrdiff_t q, std::uint32_t& bits)
{
    using namespace detail;
    assert(n != 0 && n < 10000000000000000000u);
    if (q > MaxScaled)
        return Outcome::Fails; // 10^q alone passes 2^128
    if (q < MinScaled) {
        bits = 0; // under half the smallest subnormal
        return Outcome::Bits;
    }
    // One 64-bit product is enough: `top` is below the exact value by less than
    // TopErrorUnits, far inside the margin below.
    const auto [top, g] = ApproximateScaled(n, static_cast<int>(q)); // N * 10^q ~ top * 2^g
    const int msb = 63 - std::countl_zero(top);
    const int binaryExponent = msb + g;
    if (binaryExponent > 127)
        return Outcome::Fails;
    const int ulp = binaryExponent >= -126 ? binaryExponent - 23 : -149;
    const int shift = ulp - g;
    assert(shift >= MinRoundingShift);
    if (shift >= ZeroShift) {
        bits = 0;
        return Outcome::Bits;
    }
    if (shift > MaxRoundingShift)
        return Outcome::Unsure;
    const std::uint64_t half = std::uint64_t {1} << (shift - 1);
    const std::uint64_t rest = top & ((half << 1) - 1);
    if (rest + MidpointMargin >= half && rest <= half + MidpointMargin)
        return Outcome::Unsure;
    const std::uint64_t rounded = (top >> shift) + (rest > half ? 1 : 0);
    if (binaryExponent < -126) {
        bits = static_cast<std::uint32_t>(rounded); // 2^23 is the smallest normal's pattern
        return Outcome::Bits;
    }
    // A carry to 2^24 moves into the next binade through the addition.
    const std::uint64_t pattern
        = (static_cast<std::uint64_t>(binaryExponent + 127) << 23) + rounded - (1u << 23);
    if (pattern >= 0x7F800000u)
        return Outcome::Fails;
    bits = static_cast<std::uint32_t>(pattern);
    return Outcome::Bits;
}

// A text that has passed the syntax, as far as ParseRare needs it.
struct Number {
    const char* begin; // the first integer digit, or the separator
    const char* end;   // past the exponent's digits, or past the mantissa without them
    const char* mantissaEnd;
    const char* separator; // null without one
    std::ptrdiff_t integerDigits;
    int exponent;
    std::ptrdiff_t scale; // exponent minus the fraction digits
    std::uint64_t digits; // the digits as one integer, wrapped past 2^64
};

// What the 64-bit scaling leaves open: more than 19 digits, exponents outside its
// table, values too near a rounding midpoint. Kept out of line so that the common path
// carries none of it.
[[gnu::noinline]] std::uint64_t ParseRare(const Number& number, bool negative, char decimalSeparator)
{
    // Leading zeros, the fraction's too when the integer part has none other, count as
    // no digits: the accumulated integer is exact up to 19 of the rest.
    std::ptrdiff_t significant = 0;
    const char* d = number.begin;
    while (d < number.mantissaEnd && (*d == '0' || d == number.separator))
        ++d;
    if (d < number.mantissaEnd)
        significant
            = (number.mantissaEnd - d) - (number.separator != nullptr && d < number.separator ? 1 : 0);

    const std::uint64_t digits = number.digits;
    const std::ptrdiff_t scale = number.scale;
    double value = 0.0;
    constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint32_t magnitudeBits = 0;
    if (significant == 0) {
        // Only zeros, or no digit at all ("." and "-." are zeros too).
    } else if (significant <= 19 && digits <= (std::uint64_t {1} << 53) && scale >= -22 && scale <= 22) {
        // Both operands are exact doubles, so one correctly rounded operation gives the
        // correctly rounded value of the decimal number.
        const double dd = static_cast<double>(digits);
        value = scale < 0 ? dd / Pow10[-scale] : dd * Pow10[scale];
    } else if (const Outcome outcome
               = significant <= 19 ? ScaleToSingle(digits, scale, magnitudeBits) : Outcome::Unsure;
               outcome != Outcome::Unsure) {
        if (outcome == Outcome::Fails)
            return Fails;
        return Reads(magnitudeBits | (negative ? 0x80000000u : 0u));
    } else {
        // from_chars reads only "." as the separator: hand it a copy otherwise.
        const char* first = number.begin;
        const char* last = number.end;
        std::string copy;
        char local[64];
        if (number.separator != nullptr && decimalSeparator != '.') {
            const std::size_t length = static_cast<std::size_t>(number.end - number.begin);
            char* buffer = local;
            if (length > sizeof local) {
                copy.assign(number.begin, number.end);
                buffer = copy.data();
            } else {
                std::memcpy(buffer, number.begin, length);
            }
            buffer[number.separator - number.begin] = '.';
            first = buffer;
            last = buffer + length;
        }
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec == std::errc::result_out_of_range) {
            // Out of the double range one way or the other: the place of the first
            // nonzero digit says which. Tiny numbers become zero, huge ones fail.
            std::ptrdiff_t place = 0; // of the first nonzero digit, 0 for the units
            if (number.separator == nullptr || d < number.separator)
                place = number.integerDigits - 1 - (d - number.begin);
            else
                place = number.separator - d;
            if (place + number.exponent >= 0)
                return Fails;
            value = 0.0;
        } else if (ec != std::errc() || ptr != last) {
            return Fails;
        }
    }
    if (value >= SingleOverflow)
        return Fails;
    float single = static_cast<float>(value);
    if (negative)
        single = -single;
    return Reads(std::bit_cast<std::uint32_t>(single));
}

// The digits of n < 10^16 as 16 characters in one word, the first in the lowest byte, so
// that storing the word writes them in reading order.
Uint128 DigitChars16(std::uint64_t n)
{
    assert(n < 10000000000000000u);
    constexpr std::uint64_t Zeros = 0x3030303030303030u; // '0' in every byte
    const std::uint64_t first = detail::EightDigitBytes(static_cast<std::uint32_t>(n / 100000000)) + Zeros;
    const std::uint64_t last = detail::EightDigitBytes(static_cast<std::uint32_t>(n % 100000000)) + Zeros;
    return first | static_cast<Uint128>(last) << 64;
}

// The characters with c put before character k (0 <= k <= 15); the last one drops out.
Uint128 InsertChar(Uint128 chars, int k, char c)
{
    assert(k >= 0 && k <= 15);
    const Uint128 before = (Uint128 {1} << (8 * k)) - 1;
    return (chars & before) | Uint128 {static_cast<unsigned char>(c)} << (8 * k) | (chars & ~before) << 8;
}

void Store(char* out, Uint128 chars) { std::memcpy(out, &chars, sizeof chars); }

// The text of FormatSingle at `text`, which has room for SingleTextBuffer characters;
// returns its length.
std::size_t WriteSingle(std::uint32_t u, char decimalSeparator, char* text)
{
    const std::uint32_t magnitudeBits = u & 0x7FFFFFFFu;
    const bool negative = (u >> 31) != 0;
    if (magnitudeBits >= 0x7F800000u) {
        if (magnitudeBits != 0x7F800000u) {
            std::memcpy(text, "NAN", 3);
            return 3;
        }
        std::memcpy(text, negative ? "-INF" : "INF", negative ? 4 : 3);
        return negative ? 4 : 3;
    }
    if (magnitudeBits == 0) {
        text[0] = '0';
        return 1;
    }

    // 18 digits correctly rounded from the exact value, then 15, half up on the 16th
    // alone: this second rounding is intended. The 16th is 5 or more exactly when the last
    // three are 500 or more.
    int exponent = 0;
    const std::uint64_t digits18 = Digits18(magnitudeBits, exponent);
    std::uint64_t digits15 = (digits18 + 500) / 1000;
    if (digits15 == 1000000000000000u) {
        digits15 = 100000000000000u;
        ++exponent;
    }
    int count = 15; // without the trailing zeros
    for (std::uint64_t d = digits15; d % 10 == 0; d /= 10)
        --count;
    const Uint128 digits = DigitChars16(digits15 * 10); // the 15 and a '0'

    // exponent is E - 1 for |x| = 0.d1d2... * 10^E. Each form stores whole words and
    // then counts only the characters it keeps.
    char* out = text;
    if (negative)
        *out++ = '-';
    if (exponent >= 15 || exponent < -4) {
        Store(out, InsertChar(digits, 1, decimalSeparator));
        out += count > 1 ? count + 1 : 1;
        *out++ = 'E';
        out = std::to_chars(out, text + SingleTextBuffer, exponent).ptr;
    } else if (exponent >= 0) {
        const int whole = exponent + 1;
        Store(out, InsertChar(digits, whole, decimalSeparator));
        out += count > whole ? count + 1 : whole;
    } else {
        const int zeros = -exponent - 1; // after the separator
        std::memcpy(out, "0.000", 5);
        out[1] = decimalSeparator;
        out += 2 + zeros;
        Store(out, digits);
        out += count;
    }
    assert(out - text <= static_cast<std::ptrdiff_t>(MaxSingleTextLength));
    return static_cast<std::size_t>(out - text);
}

} // namespace

std::string FormatSingle(std::int32_t bits, char decimalSeparator)
{
    char text[SingleTextBuffer];
    return std::string(text, WriteSingle(static_cast<std::uint32_t>(bits), decimalSeparator, text));
}

std::to_chars_result FormatSingle(char* first, char* last, std::int32_t bits, char decimalSeparator)
{
    if (static_cast<std::size_t>(last - first) >= SingleTextBuffer)
        return {first + WriteSingle(static_cast<std::uint32_t>(bits), decimalSeparator, first), std::errc {}};
    char text[SingleTextBuffer];
    const std::size_t length = WriteSingle(static_cast<std::uint32_t>(bits), decimalSeparator, text);
    if (static_cast<std::size_t>(last - first) < length)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, std::errc {}};
}

std::uint64_t detail::ParseSingleWord(std::string_view text, char decimalSeparator)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;

    while (p < end && *p == ' ')
        ++p;
    // Signs are branches although they are coin tosses: stepping p by a computed amount
    // would hold every later read until this byte is in, which costs more than a miss.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    // The digits are gathered as they are scanned; leading zeros add nothing, so up to
    // 19 digits of any kind fit.
    Number number {};
    number.begin = p;
    std::uint64_t digits = 0;
    p = ReadDigits(p, end, digits);
    number.integerDigits = p - number.begin;
    if (p < end && *p == decimalSeparator) {
        number.separator = p++;
        p = ReadDigits(p, end, digits);
    }
    if (p == number.begin)
        return Fails;
    number.mantissaEnd = p;
    number.end = p;
    const std::ptrdiff_t fractionDigits = number.separator != nullptr ? p - number.separator - 1 : 0;
    const std::ptrdiff_t digitCount = number.integerDigits + fractionDigits;
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponentNegative = false;
        if (p < end && (*p == '+' || *p == '-'))
            exponentNegative = *p++ == '-';
        const char* const exponentDigits = p;
        // Reading stops once the magnitude reaches 500; a digit left over fails below.
        while (p < end && IsDigit(*p) && exponent < 500)
            exponent = exponent * 10 + (*p++ - '0');
        if (p != exponentDigits)
            number.end = p; // "1E" and "1E-" read as "1"
        if (exponentNegative)
            exponent = -exponent;
    }
    while (p < end && *p == ' ')
        ++p;
    if (p != end)
        return Fails;

    number.exponent = exponent;
    number.scale = exponent - fractionDigits;
    number.digits = digits;
    const std::uint32_t sign = negative ? 0x80000000u : 0u;
    if (digitCount <= 19) {
        if (digits == 0)
            return Reads(sign); // a zero keeps its sign
        std::uint32_t magnitudeBits = 0;
        switch (ScaleToSingle(digits, number.scale, magnitudeBits)) {
        case Outcome::Bits:
            return Reads(magnitudeBits | sign);
        case Outcome::Fails:
            return Fails;
        case Outcome::Unsure:
            break;
        }
    }
    return ParseRare(number, negative, decimalSeparator);
}

} // namespace orlet
