// Float text round trip over bit patterns: sweep_single START STRIDE COUNT [SEPARATOR].
// Pattern i is START + i * STRIDE (mod 2^32). Every finite pattern must read back from
// its text unchanged (negative zero as zero), NAN and INF texts must fail, and the text
// must equal the one built from std::to_chars' 18 correctly rounded digits (checked on
// the positive half; a negative pattern's text must start with "-").
#include "value/forms.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The straightforward text: std::to_chars' 18 digits, rounded half up on the 16th.
std::string ModelText(std::uint32_t bits, char separator)
{
    const std::uint32_t magnitudeBits = bits & 0x7FFFFFFFu;
    const bool negative = (bits >> 31) != 0;
    if (magnitudeBits > 0x7F800000u)
        return "NAN";
    if (magnitudeBits == 0x7F800000u)
        return negative ? "-INF" : "INF";
    if (magnitudeBits == 0)
        return "0";
    char sci[40];
    const double magnitude = std::bit_cast<float>(magnitudeBits);
    const char* end = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17).ptr;
    std::string digits = sci[0] + std::string(sci + 2, 14);
    int exponent = std::atoi(std::string(static_cast<const char*>(sci + 20), end).c_str());
    if (sci[16] >= '5') {
        int i = 14;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string text = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent >= 15 || exponent < -4) {
        text += digits[0];
        if (count > 1)
            text += separator + digits.substr(1);
        text += 'E' + std::to_string(exponent);
    } else if (exponent >= 0) {
        digits.resize(std::max<std::size_t>(digits.size(), static_cast<std::size_t>(exponent + 1)), '0');
        text += digits.substr(0, static_cast<std::size_t>(exponent + 1));
        if (count > exponent + 1)
            text += separator + digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        text += "0";
        text += separator;
        text += std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return text;
}

struct Sweep {
    std::uint32_t start;
    std::uint32_t stride;
    std::uint64_t count;
    char separator;
    std::atomic<std::uint64_t> mismatches {0};
    std::mutex printing;

    void Report(std::uint32_t bits, const std::string& text, const char* what)
    {
        if (mismatches.fetch_add(1) < 20) {
            const std::lock_guard lock(printing);
            std::printf("%08X \"%s\": %s\n", bits, text.c_str(), what);
        }
    }

    void Check(std::uint32_t bits)
    {
        const std::string text = orlet::FormatSingle(static_cast<std::int32_t>(bits), separator);
        // The digits come from the magnitude alone, so the model, by far the slowest
        // part, runs on the positive half; the negative half must add just the sign.
        if ((bits >> 31) == 0) {
            if (text != ModelText(bits, separator))
                Report(bits, text, ("differs from " + ModelText(bits, separator)).c_str());
        } else if ((bits & 0x7FFFFFFFu) < 0x7F800000u && (bits & 0x7FFFFFFFu) != 0 && text[0] != '-') {
            Report(bits, text, "lacks its minus sign");
        }
        const std::optional<std::int32_t> read = orlet::ParseSingle(text, separator);
        if ((bits & 0x7F800000u) == 0x7F800000u) {
            if (read)
                Report(bits, text, "reads although not finite");
            return;
        }
        const std::uint32_t expected = bits == 0x80000000u ? 0u : bits;
        if (!read || static_cast<std::uint32_t>(*read) != expected)
            Report(bits, text, read ? "reads back as another value" : "does not read back");
    }

    void Run(std::uint64_t first, std::uint64_t last)
    {
        for (std::uint64_t i = first; i < last; ++i)
            Check(static_cast<std::uint32_t>(start + i * stride));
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
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        const std::uint64_t first = sweep.count * t / threads;
        const std::uint64_t last = sweep.count * (t + 1) / threads;
        workers.emplace_back([&sweep, first, last] { sweep.Run(first, last); });
    }
    for (auto& worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    const std::uint64_t mismatches = sweep.mismatches.load();
    std::printf("%llu patterns from %08X by %u, separator '%c', %u threads: %llu mismatches, %.1f s\n",
                static_cast<unsigned long long>(sweep.count), sweep.start, sweep.stride, sweep.separator,
                threads, static_cast<unsigned long long>(mismatches), seconds);
    return mismatches == 0 ? 0 : 1;
}
