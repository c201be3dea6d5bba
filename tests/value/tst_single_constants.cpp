// The constants and estimates under the single conversions, each checked against exact
// integer arithmetic over the whole range the conversions use it on.
#include "value/single_detail.h"

#include <QtTest>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace orlet::detail;

namespace {

// A nonnegative integer of any size, in 32-bit limbs, least significant first.
class Big {
public:
    Big(std::uint64_t value = 0) { *this += value; }

    Big& operator+=(std::uint64_t value)
    {
        for (std::size_t i = 0; value != 0; ++i) {
            if (i == limbs.size())
                limbs.push_back(0);
            const std::uint64_t sum = std::uint64_t {limbs[i]} + (value & 0xFFFFFFFFu);
            limbs[i] = static_cast<std::uint32_t>(sum);
            value = (value >> 32) + (sum >> 32);
        }
        return *this;
    }

    Big& operator*=(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = std::uint64_t {limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            limbs.push_back(static_cast<std::uint32_t>(carry));
        return *this;
    }

    Big& operator<<=(int bits)
    {
        limbs.insert(limbs.begin(), static_cast<std::size_t>(bits / 32), 0);
        if (bits % 32 != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs) {
                const std::uint32_t next = limb >> (32 - bits % 32);
                limb = (limb << bits % 32) | carry;
                carry = next;
            }
            if (carry != 0)
                limbs.push_back(carry);
        }
        return *this;
    }

    friend std::strong_ordering operator<=>(const Big& a, const Big& b)
    {
        const std::size_t size = std::max(a.limbs.size(), b.limbs.size());
        for (std::size_t i = size; i-- > 0;) {
            const std::uint32_t x = i < a.limbs.size() ? a.limbs[i] : 0;
            const std::uint32_t y = i < b.limbs.size() ? b.limbs[i] : 0;
            if (x != y)
                return x <=> y;
        }
        return std::strong_ordering::equal;
    }
    friend bool operator==(const Big& a, const Big& b) { return (a <=> b) == 0; }

private:
    std::vector<std::uint32_t> limbs;
};

// m * 2^twos * 5^fives: every number here is one of these.
struct Exact {
    Big m;
    int twos = 0;
    int fives = 0;
};

Exact Pow10(int k) { return {1, k, k}; }

Exact Pow2(int k) { return {1, k, 0}; }

// Compared exactly: both sides are multiplied by the powers of two and five that make
// every exponent nonnegative.
std::strong_ordering operator<=>(Exact a, Exact b)
{
    const int twos = std::min(a.twos, b.twos);
    const int fives = std::min(a.fives, b.fives);
    for (Exact* x : {&a, &b}) {
        x->m <<= x->twos - twos;
        for (int i = fives; i < x->fives; ++i)
            x->m *= 5;
    }
    return a.m <=> b.m;
}

// 2^128 - 2^103: the first double that rounds past the largest finite single.
const Exact Overflow {(1u << 25) - 1, 103, 0};

// Half the smallest subnormal.
const Exact HalfSubnormal = Pow2(-150);

} // namespace

class TestValueSingleConstants : public QObject {
    Q_OBJECT

private slots:
    // 10^k <= 2^e < 10^(k + 1) for k = FloorLog10Pow2(e), e over its whole range.
    void floorLog10Pow2_data();
    void floorLog10Pow2();
    // Each exact 5^s entry, and the largest one: what 2^-149 needs for 18 digits.
    void pow5Exact_data();
    void pow5Exact();
    void pow5ExactReachesSmallestSubnormal();
    // Each approximate 5^q entry has its top bit set and lies within its stated error.
    void pow5Approximation_data();
    void pow5Approximation();
    // n * 10^q ~ top * 2^g: top >= 2^62 and below the exact value by less than
    // TopErrorUnits, for the hardest significands and a random sample of others.
    void scaledApproximation_data();
    void scaledApproximation();
    // The midpoint margin covers the worst table error, the cut product and the double
    // rounding, worked out from the table itself.
    void midpointMargin();
    // The scaled range ends where every N * 10^q, N < 10^19, stops being a nonzero
    // finite single, and the zero shift only reads values under half a subnormal.
    void scalingRange();
    // The lane divisions split every lane exactly, whatever the other lanes hold.
    void div100Lanes();
    void div10Lanes();
    // EightDigits accepts a word exactly when each byte is '0'..'9': every byte value in
    // every place among digits, and the bytes that carry when 6 is added, side by side.
    void eightDigits();
    // Every v < 10^8: EightDigitBytes writes its eight digits, and EightDigitsValue reads
    // them back.
    void eightDigitWords();
};

void TestValueSingleConstants::floorLog10Pow2_data()
{
    QTest::addColumn<int>("e");
    for (int e = FloorLog10Pow2Min; e <= FloorLog10Pow2Max; ++e)
        QTest::addRow("2^%d", e) << e;
}

void TestValueSingleConstants::floorLog10Pow2()
{
    QFETCH(int, e);
    const int k = FloorLog10Pow2(e);
    QVERIFY2(Pow10(k) <= Pow2(e), qPrintable(QStringLiteral("10^%1 > 2^%2").arg(k).arg(e)));
    QVERIFY2(Pow2(e) < Pow10(k + 1), qPrintable(QStringLiteral("10^%1 <= 2^%2").arg(k + 1).arg(e)));
}

void TestValueSingleConstants::pow5Exact_data()
{
    QTest::addColumn<int>("s");
    for (int s = 0; s <= MaxPow5; ++s)
        QTest::addRow("5^%d", s) << s;
}

void TestValueSingleConstants::pow5Exact()
{
    QFETCH(int, s);
    const Limbs3& p = Pow5Exact(s);
    Big table = p.limb[2];
    table <<= 64;
    table += p.limb[1];
    table <<= 64;
    table += p.limb[0];
    Big exact = 1;
    for (int i = 0; i < s; ++i)
        exact *= 5;
    QVERIFY(table == exact);
}

void TestValueSingleConstants::pow5ExactReachesSmallestSubnormal()
{
    // 2^-149 * 10^MaxPow5 has 18 digits before the point: 10^17 <= it < 10^18.
    const Exact scaled {1, -149 + MaxPow5, MaxPow5};
    QVERIFY(Pow10(17) <= scaled);
    QVERIFY(scaled < Pow10(18));
}

void TestValueSingleConstants::pow5Approximation_data()
{
    QTest::addColumn<int>("q");
    for (int q = MinScaled; q <= MaxScaled; ++q)
        QTest::addRow("5^%d", q) << q;
}

void TestValueSingleConstants::pow5Approximation()
{
    QFETCH(int, q);
    const Pow5Approx entry = Pow5Approximation(q);
    QVERIFY((entry.significand >> 63) == 1);
    const Exact pow5 {1, 0, q};
    QVERIFY2((Exact {entry.significand, entry.power}) <= pow5, "above 5^q");
    Big bound = entry.significand;
    bound += Pow5ApproxErrorUnits;
    QVERIFY2(pow5 < (Exact {bound, entry.power}), "too far below 5^q");
}

void TestValueSingleConstants::scaledApproximation_data()
{
    QTest::addColumn<int>("q");
    for (int q = MinScaled; q <= MaxScaled; ++q)
        QTest::addRow("10^%d", q) << q;
}

void TestValueSingleConstants::scaledApproximation()
{
    QFETCH(int, q);
    // All ones just below each power of two leave the table's error at its largest
    // weight; powers of two and of ten and their neighbours are the common inputs.
    std::vector<std::uint64_t> significands;
    for (int bit = 0; bit < 64; ++bit) {
        significands.push_back(std::uint64_t {1} << bit);
        significands.push_back((std::uint64_t {1} << bit) + 1);
        significands.push_back((std::uint64_t {2} << bit) - 1);
    }
    for (std::uint64_t power = 1; power <= 1000000000000000000u; power *= 10) {
        significands.push_back(power);
        significands.push_back(power * 10 - 1);
    }
    std::mt19937_64 random(static_cast<std::uint64_t>(q) + 1000);
    for (int i = 0; i < 64; ++i)
        significands.push_back(random() | 1); // odd, so never zero

    for (const std::uint64_t n : significands) {
        const ScaledApprox approx = ApproximateScaled(n, q);
        const Exact exact {n, q, q};
        QVERIFY2(approx.top >= std::uint64_t {1} << 62, qPrintable(QString::number(n)));
        QVERIFY2((Exact {approx.top, approx.exponent}) <= exact, qPrintable(QString::number(n) + " above"));
        Big bound = approx.top;
        bound += TopErrorUnits;
        QVERIFY2(exact < (Exact {bound, approx.exponent}), qPrintable(QString::number(n) + " too far below"));
    }
}

void TestValueSingleConstants::midpointMargin()
{
    // The worst table error, rounded up to whole units: the smallest d with
    // 5^q <= (significand + d) * 2^power, over every entry.
    std::uint64_t tableError = 0;
    for (int q = MinScaled; q <= MaxScaled; ++q) {
        const Pow5Approx entry = Pow5Approximation(q);
        std::uint64_t d = 0;
        for (Big bound = entry.significand; Exact {bound, entry.power} < Exact {1, 0, q}; bound += 1)
            ++d;
        tableError = std::max(tableError, d);
    }
    // top = floor(normal * significand / 2^64) is below the exact value by the cut
    // fraction (< 1) plus the table error times normal / 2^64 (< 1): by less than
    // 1 + tableError units. The exact value is below 2^65 units, so rounding it to double
    // moves it by at most half a double's last place, 2^(64 - 53) units.
    const std::uint64_t doubleRounding = std::uint64_t {1} << (64 - std::numeric_limits<double>::digits);
    // Below the midpoint, rest <= half - margin - 1 must keep the double under the
    // midpoint: margin >= tableError + doubleRounding. Above it, rest >= half + margin + 1
    // must keep it over: margin >= doubleRounding.
    const std::uint64_t needed = tableError + doubleRounding;
    QVERIFY2(MidpointMargin >= needed,
             qPrintable(QStringLiteral("margin %1, needs %2").arg(MidpointMargin).arg(needed)));
    QVERIFY2(1 + tableError <= TopErrorUnits, "the cut product and the table error exceed TopErrorUnits");
}

void TestValueSingleConstants::scalingRange()
{
    const Big largestN = 9999999999999999999u; // 10^19 - 1
    // Below MinScaled: under half the smallest subnormal, read as zero.
    QVERIFY((Exact {largestN, MinScaled - 1, MinScaled - 1}) < HalfSubnormal);
    // At MinScaled: some N reaches it, so the table needs the entry.
    QVERIFY(HalfSubnormal <= (Exact {largestN, MinScaled, MinScaled}));
    // Above MaxScaled: even N = 1 rounds past the largest finite single.
    QVERIFY(Overflow <= Pow10(MaxScaled + 1));
    // At MaxScaled: N = 1 is finite, so the table needs the entry.
    QVERIFY(Pow10(MaxScaled) < Overflow);

    // From ZeroShift on the last bit is 2^-149 = 2^(g + shift), and the value is below
    // (top + TopErrorUnits) * 2^g with top < 2^64: at most half the smallest subnormal.
    Big largestTop = std::numeric_limits<std::uint64_t>::max();
    largestTop += TopErrorUnits;
    QVERIFY((Exact {largestTop, -149 - ZeroShift}) <= HalfSubnormal);
}

void TestValueSingleConstants::div100Lanes()
{
    for (std::uint64_t x = 0; x <= Div100LaneMax; ++x) {
        for (const std::uint64_t other : {std::uint64_t {0}, std::uint64_t {Div100LaneMax}}) {
            const std::uint64_t low = Div100Lanes(x | other << 32);
            const std::uint64_t high = Div100Lanes(other | x << 32);
            if ((low & 0xFFFFFFFFu) != x / 100 || (low >> 32) != other / 100 || (high >> 32) != x / 100
                || (high & 0xFFFFFFFFu) != other / 100)
                QFAIL(qPrintable(QStringLiteral("%1 beside %2").arg(x).arg(other)));
        }
    }
}

void TestValueSingleConstants::div10Lanes()
{
    for (std::uint64_t x = 0; x <= Div10LaneMax; ++x) {
        for (const std::uint64_t other : {std::uint64_t {0}, std::uint64_t {Div10LaneMax}}) {
            for (int lane = 0; lane < 4; ++lane) {
                std::uint64_t lanes = 0;
                for (int i = 0; i < 4; ++i)
                    lanes |= (i == lane ? x : other) << (16 * i);
                const std::uint64_t tens = Div10Lanes(lanes);
                for (int i = 0; i < 4; ++i)
                    if (((tens >> (16 * i)) & 0xFFFF) != (i == lane ? x : other) / 10)
                        QFAIL(qPrintable(
                            QStringLiteral("%1 in lane %2 beside %3").arg(x).arg(lane).arg(other)));
            }
        }
    }
}

void TestValueSingleConstants::eightDigits()
{
    const auto word = [](const char* chars) {
        std::uint64_t w = 0;
        for (int i = 7; i >= 0; --i)
            w = w << 8 | static_cast<unsigned char>(chars[i]);
        return w;
    };
    for (const char* base : {"00000000", "99999999", "31415926"}) {
        QVERIFY(EightDigits(word(base)));
        for (int place = 0; place < 8; ++place) {
            for (int byte = 0; byte < 256; ++byte) {
                char chars[9];
                std::memcpy(chars, base, 9);
                chars[place] = static_cast<char>(byte);
                const bool digit = byte >= '0' && byte <= '9';
                if (EightDigits(word(chars)) != digit)
                    QFAIL(qPrintable(QStringLiteral("byte %1 at %2 in %3").arg(byte).arg(place).arg(base)));
            }
        }
    }
    // A byte of 0xFA or more carries into the next when 6 is added; the next may then look
    // like a digit, but the carrying byte itself must still fail.
    for (int byte = 0xFA; byte <= 0xFF; ++byte) {
        for (const char next : {'/', '9', '*'}) {
            char chars[9] = "00000000";
            chars[3] = static_cast<char>(byte);
            chars[4] = next;
            QVERIFY2(!EightDigits(word(chars)), qPrintable(QString::number(byte)));
        }
    }
}

void TestValueSingleConstants::eightDigitWords()
{
    constexpr std::uint64_t Zeros = 0x3030303030303030u;
    char chars[8] = {'0', '0', '0', '0', '0', '0', '0', '0'}; // v in decimal, counted up
    for (std::uint32_t v = 0; v < 100000000; ++v) {
        std::uint64_t expected;
        std::memcpy(&expected, chars, 8);
        const std::uint64_t written = EightDigitBytes(v) + Zeros;
        if (written != expected || !EightDigits(written) || EightDigitsValue(written) != v)
            QFAIL(qPrintable(QString::number(v)));
        for (int i = 7; i >= 0 && ++chars[i] > '9'; --i)
            chars[i] = '0';
    }
}

QTEST_APPLESS_MAIN(TestValueSingleConstants)
#include "tst_single_constants.moc"
