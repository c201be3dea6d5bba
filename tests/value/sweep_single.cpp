// Float text round trip over bit patterns: sweep_single START STRIDE COUNT [SEPARATOR [to_chars]].
// Magnitude i is START + i * STRIDE (mod 2^31), checked with both signs, so COUNT = 2^31 and
// STRIDE = 1 cover all 2^32 patterns. Every finite pattern must read back from its text
// unchanged (negative zero as zero), NAN and INF texts must fail, the text of a positive
// pattern must equal the one built from its 18 correctly rounded digits, and a negative one's
// must be that text with a minus sign. Those digits come from exact integer arithmetic here;
// with "to_chars" every magnitude's are also compared with std::to_chars'.
#include "value/forms.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t Pow10_14 = 100000000000000u;
constexpr std::uint64_t Pow10_15 = 1000000000000000u;
constexpr std::uint64_t Pow10_17 = 100000000000000000u;
constexpr std::uint64_t Pow10_18 = 1000000000000000000u;

// A magnitude's text after a minus sign, so that the negative pattern's text needs no copy.
// Room for the longest, "-1.23456789012345E-38" (21 characters).
struct Text {
    char chars[32];
    std::size_t size = 1; // with the sign

    Text() { chars[0] = '-'; }
    void Put(char c) { chars[size++] = c; }
    void Put(const char* from, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            chars[size++] = from[i];
    }
    std::string_view Positive() const { return {chars + 1, size - 1}; }
    std::string_view Negative() const { return {chars, size}; }
};

// The 18 significant digits of a finite nonzero magnitude, correctly rounded (ties to
// even) from its exact value, and the decimal exponent of the first.
struct Digits18 {
    std::uint64_t value; // from 10^17 to 10^18 - 1
    int exponent;

    friend bool operator==(const Digits18&, const Digits18&) = default;
};

// Those digits as std::to_chars writes them: d.ddddddddddddddddde-dd, the digits at 0 and 2
// to 18, the exponent's sign at 20.
Digits18 ToCharsDigits(std::uint32_t magnitudeBits)
{
    char sci[40];
    const double magnitude = std::bit_cast<float>(magnitudeBits);
    const char* end = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17).ptr;
    char digits[18];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 17);
    Digits18 result {};
    std::from_chars(digits, digits + 18, result.value);
    std::from_chars(sci + 21, end, result.exponent);
    if (sci[20] == '-')
        result.exponent = -result.exponent;
    return result;
}

// The same digits from plain integer arithmetic, a few times faster than std::to_chars,
// which checks them on every magnitude when asked to (the registered samples do). The
// magnitude is m * 2^q exactly, and its digits are m * 2^q * 10^s rounded to an integer,
// for the s that makes that integer 18 digits long.
class ExactDigits {
public:
    ExactDigits()
    {
        Wide power {{1, 0, 0, 0}};
        for (Wide& entry : pow10) {
            entry = power;
            power = Times(power, 10);
        }
    }

    Digits18 operator()(std::uint32_t magnitudeBits) const
    {
        std::uint32_t m = magnitudeBits & 0x7FFFFFu;
        int q = -149;
        if (magnitudeBits >> 23 != 0) {
            m |= 0x800000u;
            q = static_cast<int>(magnitudeBits >> 23) - 150;
        }
        // 2^top <= x < 2^(top + 1) < 10^(exponent + 2) for exponent = floor(top * log10(2)), so
        // the first digit is at 10^exponent or one place higher. 0.30103 is too close to
        // log10(2) for that floor to come out wrong on |top| < 150, and the Require below would
        // stop the sweep if it did.
        const int top = q + 31 - std::countl_zero(m);
        const int scaledTop = top * 30103;
        int exponent = scaledTop >= 0 ? scaledTop / 100000 : -((99999 - scaledTop) / 100000);
        std::uint64_t scaled = RoundedScale(m, q, 17 - exponent);
        if (scaled >= Pow10_18) { // also when 9.99...95 rounded up to 10
            ++exponent;
            scaled = RoundedScale(m, q, 17 - exponent);
        }
        Require(scaled >= Pow10_17 && scaled < Pow10_18);
        return {scaled, exponent};
    }

private:
    static constexpr int MaxPow10 = 17 + 45; // 10^-45 < 2^-149, the smallest magnitude
    using Uint128 = unsigned __int128;

    // 256 bits, least significant limb first: m * 10^MaxPow10 < 2^24 * 2^206 fits.
    struct Wide {
        std::uint64_t limb[4];
    };
    Wide pow10[MaxPow10 + 1];

    static void Require(bool holds)
    {
        if (!holds) {
            std::fprintf(stderr, "the exact digits left their range\n");
            std::abort();
        }
    }

    static Wide Times(const Wide& n, std::uint64_t factor)
    {
        Wide product {};
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const Uint128 limb = static_cast<Uint128>(n.limb[i]) * factor + carry;
            product.limb[i] = static_cast<std::uint64_t>(limb);
            carry = static_cast<std::uint64_t>(limb >> 64);
        }
        Require(carry == 0);
        return product;
    }

    static bool Bit(const Wide& n, int k) { return (n.limb[k / 64] >> (k % 64) & 1) != 0; }

    // Whether any bit below bit k is set.
    static bool AnyBelow(const Wide& n, int k)
    {
        for (int i = 0; i < k / 64; ++i)
            if (n.limb[i] != 0)
                return true;
        return (n.limb[k / 64] & ((std::uint64_t {1} << (k % 64)) - 1)) != 0;
    }

    // n / 2^k rounded to nearest, ties to even, for 0 < k < 192 and a quotient below 2^64.
    static std::uint64_t ShiftRounded(const Wide& n, int k)
    {
        const int i = k / 64;
        const int b = k % 64;
        const std::uint64_t next = n.limb[i + 1];
        for (int j = i + 2; j < 4; ++j)
            Require(n.limb[j] == 0);
        Require(b == 0 ? next == 0 : next >> b == 0);
        const std::uint64_t quotient = b == 0 ? n.limb[i] : n.limb[i] >> b | next << (64 - b);
        const bool up = Bit(n, k - 1) && (AnyBelow(n, k - 1) || (quotient & 1) != 0);
        return quotient + (up ? 1 : 0);
    }

    // m * 2^q * 10^s rounded to nearest, ties to even, for a result below 2^64.
    std::uint64_t RoundedScale(std::uint32_t m, int q, int s) const
    {
        if (s < 0) {
            // x >= 10^18 > 2^59, so x is an integer below 2^128, and 10^-s <= 10^21.
            Require(q >= 0 && s >= -21);
            const Uint128 x = static_cast<Uint128>(m) << q;
            Uint128 divisor = 1;
            for (int i = 0; i < -s; ++i)
                divisor *= 10;
            const Uint128 quotient = x / divisor;
            const Uint128 remainder = x % divisor;
            const bool up = 2 * remainder > divisor || (2 * remainder == divisor && (quotient & 1) != 0);
            Require(quotient < ~std::uint64_t {0});
            return static_cast<std::uint64_t>(quotient) + (up ? 1 : 0);
        }
        Require(s <= MaxPow10);
        const Wide n = Times(pow10[s], m);
        if (q >= 0) {
            Require(q < 64 && n.limb[1] == 0 && n.limb[2] == 0 && n.limb[3] == 0
                    && n.limb[0] >> (63 - q) == 0);
            return n.limb[0] << q;
        }
        Require(q > -192);
        return ShiftRounded(n, -q);
    }
};

// The straightforward text of a magnitude (sign bit clear) from its 18 digits, rounded half
// up on the 16th, after a minus sign. Written into a buffer: the model runs on every
// magnitude, and building it from std::strings cost more than the conversion itself.
Text ModelText(std::uint32_t magnitudeBits, const Digits18& exact, char separator)
{
    Text text;
    if (magnitudeBits > 0x7F800000u) {
        text.Put("NAN", 3);
        return text;
    }
    if (magnitudeBits == 0x7F800000u) {
        text.Put("INF", 3);
        return text;
    }
    if (magnitudeBits == 0) {
        text.Put('0');
        return text;
    }
    // The 16 leading digits, then 15 rounded half up on the 16th.
    const std::uint64_t digits16 = exact.value / 100;
    std::uint64_t digits15 = (digits16 + 5) / 10;
    int exponent = exact.exponent;
    if (digits15 == Pow10_15) {
        digits15 = Pow10_14;
        ++exponent;
    }
    char digits[15];
    std::to_chars(digits, digits + 15, digits15);
    int count = 15;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (exponent >= 15 || exponent < -4) {
        text.Put(digits[0]);
        if (count > 1) {
            text.Put(separator);
            text.Put(digits + 1, static_cast<std::size_t>(count - 1));
        }
        text.Put('E');
        text.size = static_cast<std::size_t>(
            std::to_chars(text.chars + text.size, text.chars + sizeof text.chars, exponent).ptr - text.chars);
    } else if (exponent >= 0) {
        const int whole = exponent + 1;
        text.Put(digits, static_cast<std::size_t>(std::min(count, whole)));
        for (int k = count; k < whole; ++k)
            text.Put('0');
        if (count > whole) {
            text.Put(separator);
            text.Put(digits + whole, static_cast<std::size_t>(count - whole));
        }
    } else {
        text.Put('0');
        text.Put(separator);
        for (int k = 1; k < -exponent; ++k)
            text.Put('0');
        text.Put(digits, static_cast<std::size_t>(count));
    }
    return text;
}

struct Sweep {
    std::uint32_t start;
    std::uint32_t stride;
    std::uint64_t count;
    char separator;
    bool againstToChars;
    const ExactDigits exactDigits;
    std::atomic<std::uint64_t> nextBlock {0};
    std::atomic<std::uint64_t> mismatches {0};
    std::mutex printing;

    // Magnitudes are handed out in blocks as threads ask for them, so that every thread stays
    // busy to the end however the cost differs from one range of exponents to another.
    static constexpr std::uint64_t BlockSize = 1 << 16;

    void Report(std::uint32_t bits, std::string_view text, std::string_view what)
    {
        if (mismatches.fetch_add(1) < 20) {
            const std::lock_guard lock(printing);
            std::printf("%08X \"%.*s\": %.*s\n", bits, static_cast<int>(text.size()), text.data(),
                        static_cast<int>(what.size()), what.data());
        }
    }

    void Check(std::uint32_t bits, std::string_view expected)
    {
        char chars[orlet::SingleTextBuffer];
        const char* end
            = orlet::FormatSingle(chars, chars + sizeof chars, static_cast<std::int32_t>(bits), separator)
                  .ptr;
        const std::string_view text(chars, static_cast<std::size_t>(end - chars));
        const std::optional<std::int32_t> read = orlet::ParseSingle(text, separator);
        // Compared after the read: a wide load across several stores still on their way to
        // the cache would wait for them.
        if (text.size() > orlet::MaxSingleTextLength)
            Report(bits, text, "is longer than MaxSingleTextLength");
        if (text != expected)
            Report(bits, text, "differs from " + std::string(expected));
        if ((bits & 0x7F800000u) == 0x7F800000u) {
            if (read)
                Report(bits, text, "reads although not finite");
            return;
        }
        const std::uint32_t wanted = bits == 0x80000000u ? 0u : bits;
        if (!read || static_cast<std::uint32_t>(*read) != wanted)
            Report(bits, text, read ? "reads back as another value" : "does not read back");
    }

    // The model runs once per magnitude and serves both signs: the negative pattern's text
    // is the positive one's with a minus sign, but for NAN and zero.
    void CheckBothSigns(std::uint32_t magnitudeBits)
    {
        Digits18 digits {};
        if ((magnitudeBits & 0x7F800000u) != 0x7F800000u && magnitudeBits != 0) {
            digits = exactDigits(magnitudeBits);
            if (againstToChars && !(digits == ToCharsDigits(magnitudeBits))) {
                char text[24];
                const char* end = std::to_chars(text, text + sizeof text, digits.value).ptr;
                Report(magnitudeBits, std::string_view(text, static_cast<std::size_t>(end - text)),
                       "exact digits differ from std::to_chars'");
            }
        }
        const Text model = ModelText(magnitudeBits, digits, separator);
        Check(magnitudeBits, model.Positive());
        const bool signless = magnitudeBits == 0 || magnitudeBits > 0x7F800000u;
        Check(magnitudeBits | 0x80000000u, signless ? model.Positive() : model.Negative());
    }

    // Returns the CPU time this thread spent, in seconds.
    double Run()
    {
        for (;;) {
            const std::uint64_t first = nextBlock.fetch_add(1) * BlockSize;
            if (first >= count)
                break;
            const std::uint64_t last = std::min(count, first + BlockSize);
            for (std::uint64_t i = first; i < last; ++i)
                CheckBothSigns(static_cast<std::uint32_t>(start + i * stride) & 0x7FFFFFFFu);
        }
        timespec used {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (argc > 5 && std::strcmp(argv[5], "to_chars") != 0)) {
        std::fprintf(stderr, "usage: %s START STRIDE COUNT [SEPARATOR [to_chars]]\n", argv[0]);
        return 2;
    }
    Sweep sweep;
    sweep.start = static_cast<std::uint32_t>(std::strtoull(argv[1], nullptr, 0));
    sweep.stride = static_cast<std::uint32_t>(std::strtoull(argv[2], nullptr, 0));
    sweep.count = std::strtoull(argv[3], nullptr, 0);
    sweep.separator = argc > 4 ? argv[4][0] : '.';
    sweep.againstToChars = argc > 5;

    const auto began = std::chrono::steady_clock::now();
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<double> cpuSeconds(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&sweep, &cpuSeconds, t] { cpuSeconds[t] = sweep.Run(); });
    for (auto& worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    const std::uint64_t mismatches = sweep.mismatches.load();
    std::printf("%llu magnitudes from %08X by %u with both signs, separator '%c'%s: %llu mismatches, %.1f s;"
                " CPU seconds per thread:",
                static_cast<unsigned long long>(sweep.count), sweep.start, sweep.stride, sweep.separator,
                sweep.againstToChars ? ", digits against std::to_chars" : "",
                static_cast<unsigned long long>(mismatches), seconds);
    for (const double used : cpuSeconds)
        std::printf(" %.1f", used);
    std::printf("\n");
    return mismatches == 0 ? 0 : 1;
}
