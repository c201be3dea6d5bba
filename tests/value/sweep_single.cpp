// Float text round trip over bit patterns: sweep_single START STRIDE COUNT [SEPARATOR].
// Magnitude i is START + i * STRIDE (mod 2^31), checked with both signs, so COUNT = 2^31 and
// STRIDE = 1 cover all 2^32 patterns. Every finite pattern must read back from its text
// unchanged (negative zero as zero), NAN and INF texts must fail, the text of a positive
// pattern must equal the one built from std::to_chars' 18 correctly rounded digits, and a
// negative one's must be that text with a minus sign.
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

// Room for the longest text, "-1.23456789012345E-38" (22 characters).
struct Text {
    char chars[32];
    std::size_t size = 0;

    void Put(char c) { chars[size++] = c; }
    void Put(const char* from, std::size_t count)
    {
        std::memcpy(chars + size, from, count);
        size += count;
    }
    std::string_view View() const { return {chars, size}; }
};

// The straightforward text of a magnitude (sign bit clear): std::to_chars' 18 digits,
// rounded half up on the 16th. Written into a buffer: the model runs on every magnitude, and
// building it from std::strings cost more than the conversion itself.
Text ModelText(std::uint32_t magnitudeBits, char separator)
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
    // d.ddddddddddddddddde-dd: the digits at 0 and 2 to 18, the exponent's sign at 20.
    char sci[40];
    const double magnitude = std::bit_cast<float>(magnitudeBits);
    const char* end = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17).ptr;
    char digits[15];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 14);
    int exponent = 0;
    std::from_chars(sci + 21, end, exponent);
    if (sci[20] == '-')
        exponent = -exponent;
    if (sci[16] >= '5') {
        int i = 14;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }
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

// The negative pattern's text: the positive one's with a minus sign, but for NAN and zero.
Text Negated(const Text& positive, std::uint32_t magnitudeBits)
{
    if (magnitudeBits == 0 || magnitudeBits > 0x7F800000u)
        return positive;
    Text text;
    text.Put('-');
    text.Put(positive.chars, positive.size);
    return text;
}

struct Sweep {
    std::uint32_t start;
    std::uint32_t stride;
    std::uint64_t count;
    char separator;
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
        const std::string text = orlet::FormatSingle(static_cast<std::int32_t>(bits), separator);
        if (text != expected)
            Report(bits, text, "differs from " + std::string(expected));
        const std::optional<std::int32_t> read = orlet::ParseSingle(text, separator);
        if ((bits & 0x7F800000u) == 0x7F800000u) {
            if (read)
                Report(bits, text, "reads although not finite");
            return;
        }
        const std::uint32_t wanted = bits == 0x80000000u ? 0u : bits;
        if (!read || static_cast<std::uint32_t>(*read) != wanted)
            Report(bits, text, read ? "reads back as another value" : "does not read back");
    }

    // The model, about a third of the time, runs once per magnitude and serves both signs.
    void CheckBothSigns(std::uint32_t magnitudeBits)
    {
        const Text positive = ModelText(magnitudeBits, separator);
        Check(magnitudeBits, positive.View());
        Check(magnitudeBits | 0x80000000u, Negated(positive, magnitudeBits).View());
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
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s START STRIDE COUNT [SEPARATOR]\n", argv[0]);
        return 2;
    }
    Sweep sweep;
    sweep.start = static_cast<std::uint32_t>(std::strtoull(argv[1], nullptr, 0));
    sweep.stride = static_cast<std::uint32_t>(std::strtoull(argv[2], nullptr, 0));
    sweep.count = std::strtoull(argv[3], nullptr, 0);
    sweep.separator = argc > 4 ? argv[4][0] : '.';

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
    std::printf("%llu magnitudes from %08X by %u with both signs, separator '%c': %llu mismatches, %.1f s;"
                " CPU seconds per thread:",
                static_cast<unsigned long long>(sweep.count), sweep.start, sweep.stride, sweep.separator,
                static_cast<unsigned long long>(mismatches), seconds);
    for (const double used : cpuSeconds)
        std::printf(" %.1f", used);
    std::printf("\n");
    return mismatches == 0 ? 0 : 1;
}
