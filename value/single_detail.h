// The constants and estimates under ParseSingle and FormatSingle, each with the range
// it holds on. Internal to value/; here so that the tests can check every one of them
// against exact arithmetic over that whole range.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace orlet::detail {

using Uint128 = unsigned __int128;

// floor(e * log10(2)) for e = FloorLog10Pow2Min..FloorLog10Pow2Max: from 2^-150, half the
// smallest subnormal, to 2^128, just past the largest finite single. 78913 / 2^18 is
// below log10(2) by less than 5e-6, too little to cross a whole number on this range.
inline constexpr int FloorLog10Pow2Min = -150;
inline constexpr int FloorLog10Pow2Max = 128;
constexpr int FloorLog10Pow2(int e)
{
    assert(e >= FloorLog10Pow2Min && e <= FloorLog10Pow2Max);
    return (e * 78913) >> 18;
}
// Checked here over the whole range from the decimal digits of 2^n: 2^n has `count` of
// them, so floor(n * log10(2)) = count - 1 and, 2^n being no power of ten for n > 0,
// floor(-n * log10(2)) = -count.
static_assert(
    [] {
        std::array<int, 48> digits {1}; // 2^n in decimal, least significant digit first
        int count = 1;
        for (int n = 0;; ++n) {
            if (n <= FloorLog10Pow2Max && FloorLog10Pow2(n) != count - 1)
                return false;
            if (n > 0 && -n >= FloorLog10Pow2Min && FloorLog10Pow2(-n) != -count)
                return false;
            if (n >= FloorLog10Pow2Max && -n <= FloorLog10Pow2Min)
                return true;
            int carry = 0;
            for (int i = 0; i < count; ++i) {
                const int twice = 2 * digits[static_cast<std::size_t>(i)] + carry;
                digits[static_cast<std::size_t>(i)] = twice % 10;
                carry = twice / 10;
            }
            if (carry != 0)
                digits[static_cast<std::size_t>(count++)] = carry;
        }
    }(),
    "FloorLog10Pow2 must be exact over its whole range");

// --- ParseSingle: eight digits at a time -----------------------------------------

// Eight characters read as one word, the first in the lowest byte.
static_assert(std::endian::native == std::endian::little, "the first character is the lowest byte");

// Whether all eight are '0'..'9': each byte's high nibble is 3, and adding 6 leaves it 3.
// A byte that carries out of that sum is 0xFA or more and fails the first test itself.
constexpr bool EightDigits(std::uint64_t chars)
{
    constexpr std::uint64_t HighNibbles = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t Sixes = 0x0606060606060606u;
    constexpr std::uint64_t Threes = 0x3333333333333333u;
    return ((chars & HighNibbles) | (((chars + Sixes) & HighNibbles) >> 4)) == Threes;
}

// Their value, for eight digits (EightDigits holds): pairs of digits combined into bytes,
// then pairs of those into 16-bit lanes, then both halves at once by one product whose
// top half collects the sum.
constexpr std::uint32_t EightDigitsValue(std::uint64_t chars)
{
    assert(EightDigits(chars));
    constexpr std::uint64_t Zeros = 0x3030303030303030u;
    constexpr std::uint64_t LowBytes = 0x000000FF000000FFu;
    std::uint64_t v = chars - Zeros;
    v = v * 10 + (v >> 8); // byte 2i: 10 * digit 2i + digit 2i + 1
    const std::uint64_t hundreds = (v & LowBytes) * (100 + (std::uint64_t {1000000} << 32));
    const std::uint64_t ones = ((v >> 16) & LowBytes) * (1 + (std::uint64_t {10000} << 32));
    return static_cast<std::uint32_t>((hundreds + ones) >> 32);
}

// --- FormatSingle: eight digits at a time ----------------------------------------

// Two numbers below 10^4, one in each 32-bit half, divided by 100 at once: x * 10486 / 2^20
// exceeds x / 100 by less than 0.003 there, too little to reach the next whole number, and
// the products stay below 2^27, inside their halves.
inline constexpr std::uint32_t Div100LaneMax = 9999;
constexpr std::uint64_t Div100Lanes(std::uint64_t lanes)
{
    assert((lanes & 0xFFFFFFFFu) <= Div100LaneMax && (lanes >> 32) <= Div100LaneMax);
    return ((lanes * 10486) >> 20) & 0x0000007F0000007Fu;
}

// Four numbers below 100, one in each 16-bit quarter, divided by 10 at once: x * 103 / 2^10
// exceeds x / 10 by less than 0.06 there, and the products stay below 2^14.
inline constexpr std::uint32_t Div10LaneMax = 99;
constexpr std::uint64_t Div10Lanes(std::uint64_t lanes)
{
    for (int shift = 0; shift < 64; shift += 16)
        assert(((lanes >> shift) & 0xFFFF) <= Div10LaneMax);
    return ((lanes * 103) >> 10) & 0x000F000F000F000Fu;
}

// The eight digits of v < 10^8 as the values 0..9 in the bytes of a word, the first digit in
// the lowest byte: halves, then quarters, then bytes, each split by one division of all lanes.
constexpr std::uint64_t EightDigitBytes(std::uint32_t v)
{
    assert(v < 100000000);
    std::uint64_t lanes = v / 10000 | std::uint64_t {v % 10000} << 32;
    const std::uint64_t hundreds = Div100Lanes(lanes);
    lanes = hundreds | (lanes - 100 * hundreds) << 16;
    const std::uint64_t tens = Div10Lanes(lanes);
    return tens | (lanes - 10 * tens) << 8;
}

// --- FormatSingle: 18 digits as m * 2^q * 10^s, exactly ---------------------------

// 5^s for s = 0..MaxPow5 in three 64-bit limbs, least significant first. The smallest
// subnormal, 2^-149, has its first digit at 10^FloorLog10Pow2(-149), so scaling it to 18
// digits takes the largest factor: 10^(17 - FloorLog10Pow2(-149)).
struct Limbs3 {
    std::uint64_t limb[3];
};
inline constexpr int MaxPow5 = 17 - FloorLog10Pow2(-149);
inline constexpr auto Pow5Limbs = [] {
    std::array<Limbs3, MaxPow5 + 1> table {};
    Limbs3 p {{1, 0, 0}};
    for (int s = 0; s <= MaxPow5; ++s) {
        table[static_cast<std::size_t>(s)] = p;
        std::uint64_t carry = 0;
        for (auto& limb : p.limb) {
            const Uint128 product = static_cast<Uint128>(limb) * 5 + carry;
            limb = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }
    return table;
}();
constexpr const Limbs3& Pow5Exact(int s)
{
    assert(s >= 0 && s <= MaxPow5);
    return Pow5Limbs[static_cast<std::size_t>(s)];
}
// A 24-bit significand times any of them stays inside the three limbs.
static_assert(Pow5Exact(MaxPow5).limb[2] < (std::uint64_t {1} << 40));
// Finite singles are below 2^128, so the first digit is at most 10^FloorLog10Pow2(128)
// and the scale at least 17 - that: its 5^-s divides in one limb.
static_assert(Pow5Exact(FloorLog10Pow2(128) - 17).limb[1] == 0);

// --- ParseSingle: N * 10^q, 0 < N < 10^19, from one 64-bit product ------------------

// Below MinScaled every such value is under 10^(MinScaled + 18) <= 2^-150, half the
// smallest subnormal, and reads as zero; above MaxScaled even 1 * 10^q passes 2^128 and
// fails. Both ends still hold values inside the single range.
inline constexpr int MaxDigits = 19;
inline constexpr int MinScaled = FloorLog10Pow2(-150) - (MaxDigits - 1);
inline constexpr int MaxScaled = FloorLog10Pow2(128);

// 5^q for q = MinScaled..MaxScaled as a 64-bit significand with its top bit set and a
// power of two: 5^q = (significand + d) * 2^power with 0 <= d < Pow5ApproxErrorUnits.
// Worked out on 128 bits (exact for positive powers, cut toward zero at every division
// for negative ones, which stays within 2^-120 of the true value), then cut to the top
// 64 bits: every entry comes out as 5^q itself cut toward zero.
struct Pow5Approx {
    std::uint64_t significand;
    int power;
};
inline constexpr std::uint64_t Pow5ApproxErrorUnits = 1;
inline constexpr auto Pow5Table = [] {
    std::array<Pow5Approx, MaxScaled - MinScaled + 1> table {};
    Uint128 exact = 1;
    for (int q = 0; q <= MaxScaled; ++q, exact *= 5) {
        int top = 127;
        while ((exact >> top) == 0)
            --top;
        table[static_cast<std::size_t>(q - MinScaled)]
            = {static_cast<std::uint64_t>((exact << (127 - top)) >> 64), top - 63};
    }
    Uint128 v = static_cast<Uint128>(1) << 127;
    int power = -127;
    for (int q = -1; q >= MinScaled; --q) {
        const Uint128 quotient = v / 5;
        const Uint128 remainder = v % 5;
        const int shift = (quotient >> 125) != 0 ? 2 : 3;
        v = (quotient << shift) + (remainder << shift) / 5;
        power -= shift;
        table[static_cast<std::size_t>(q - MinScaled)] = {static_cast<std::uint64_t>(v >> 64), power + 64};
    }
    return table;
}();
constexpr Pow5Approx Pow5Approximation(int q)
{
    assert(q >= MinScaled && q <= MaxScaled);
    return Pow5Table[static_cast<std::size_t>(q - MinScaled)];
}
static_assert(
    [] {
        for (const Pow5Approx& entry : Pow5Table)
            if ((entry.significand >> 63) == 0)
                return false;
        return true;
    }(),
    "every significand has its top bit set, so the products below reach 2^126");

// n * 10^q ~ top * 2^exponent for 0 < n < 2^64 and q = MinScaled..MaxScaled, from the
// top half of one 64-bit product: top >= 2^62, below n * 10^q / 2^exponent by less than
// TopErrorUnits (one unit for the dropped low half, and the table's error scaled by
// n's normalised significand / 2^64 < 1).
struct ScaledApprox {
    std::uint64_t top;
    int exponent;
};
inline constexpr std::uint64_t TopErrorUnits = 1 + Pow5ApproxErrorUnits;
constexpr ScaledApprox ApproximateScaled(std::uint64_t n, int q)
{
    assert(n != 0);
    const Pow5Approx p5 = Pow5Approximation(q);
    const int lz = std::countl_zero(n);
    const std::uint64_t normal = n << lz;
    const std::uint64_t top
        = static_cast<std::uint64_t>((static_cast<Uint128>(normal) * p5.significand) >> 64);
    return {top, 64 + p5.power + q - lz}; // 10^q = 5^q * 2^q
}

// The exact value is below 2^65 units of top, so rounding it to double (53 bits) moves it
// by at most 2^(64 - 53) units.
inline constexpr std::uint64_t DoubleRoundingUnits = std::uint64_t {1} << (64 - 53);
// How near a midpoint between two singles top may lie before the 64-bit decision gives
// up: both errors, rounded up to a power of two.
inline constexpr std::uint64_t MidpointMargin = std::bit_ceil(TopErrorUnits + DoubleRoundingUnits);
static_assert(MidpointMargin >= TopErrorUnits + DoubleRoundingUnits, "the margin covers both errors");
// The shift from top to the single's last bit: top >= 2^62 and a normal single keeps 23
// bits below its leading one, a subnormal fewer. The half and its mask need shift <= 63.
inline constexpr int MinRoundingShift = 62 - 23;
inline constexpr int MaxRoundingShift = 63;
static_assert(MidpointMargin < (std::uint64_t {1} << (MinRoundingShift - 1)),
              "the margin fits below every half");
// From this shift on, the last bit is 2^-149 = 2^(exponent + shift), and the value, below
// (2^64 - 1 + TopErrorUnits) * 2^exponent, is at most 2^-150: zero.
inline constexpr int ZeroShift = 67;
static_assert((Uint128 {1} << 64) - 1 + TopErrorUnits <= Uint128 {1} << (ZeroShift - 1));

} // namespace orlet::detail
