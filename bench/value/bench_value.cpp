// The text forms against the standard library's own conversions on the same inputs:
// FormatSingle beside std::to_chars(double, scientific, 17), ParseSingle beside
// std::from_chars(double) reading the very texts FormatSingle wrote.
#include "value/forms.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Count = 4096; // a power of two, so the index wraps with a mask

// Built on the first call and kept for the whole run. The fixed seed gives every form the same
// inputs in each run, so that their times can be compared.
const std::vector<std::int32_t>& RandomValues()
{
    static const std::vector<std::int32_t> values = [] {
        std::mt19937 random(20240611);
        std::vector<std::int32_t> v(Count);
        for (auto& x : v)
            x = static_cast<std::int32_t>(random());
        return v;
    }();
    return values;
}

// Uniform over the bit patterns that are finite numbers.
const std::vector<std::int32_t>& FiniteSingles()
{
    static const std::vector<std::int32_t> values = [] {
        std::mt19937 random(20240612);
        std::vector<std::int32_t> v;
        v.reserve(Count);
        while (v.size() < Count) {
            const std::uint32_t bits = random();
            // An exponent with all bits set means infinity or NaN. 0x7F800000 is refused, while
            // 0x7F7FFFFF, the largest finite single, is kept; about one draw in 256 is thrown
            // away.
            if ((bits & 0x7F800000u) != 0x7F800000u)
                v.push_back(static_cast<std::int32_t>(bits));
        }
        return v;
    }();
    return values;
}

// The texts are made once, before the timed loop of whichever parser asks first, so both parsers
// read the same strings and formatting is not in their times.
const std::vector<std::string>& SingleTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (const std::int32_t bits : FiniteSingles())
            t.push_back(orlet::FormatSingle(bits));
        return t;
    }();
    return texts;
}

// The timed loop shared by all the benchmarks: one conversion per iteration, going round the
// inputs. They must hold at least Count elements, because the index wraps by Count and not by the
// vector's own size.
template <typename Input, typename Work>
void Run(benchmark::State& state, const std::vector<Input>& inputs, Work work)
{
    std::size_t i = 0;
    for (auto _ : state) {
        work(inputs[i]);
        // After the last input, 4095 + 1 = 4096 and 4096 & 4095 = 0, so the walk starts over
        // without a division or a branch.
        i = (i + 1) & (Count - 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void FormatSingle(benchmark::State& state)
{
    Run(state, FiniteSingles(), [](std::int32_t bits) {
        // The qualifier is needed: the bare name would find this benchmark function instead.
        auto text = orlet::FormatSingle(bits);
        benchmark::DoNotOptimize(text);
    });
}

void ToCharsDouble17(benchmark::State& state)
{
    Run(state, FiniteSingles(), [](std::int32_t bits) {
        // Enough for the longest text here: sign, digit, point, 17 digits and an exponent such as
        // e-45 make 24 characters.
        char buffer[32];
        // The bits are read as a float and then widened, which changes no value.
        const double value = std::bit_cast<float>(bits);
        // Not const: newer benchmark libraries deprecate DoNotOptimize of a const value.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(result.ptr);
    });
}

void ParseSingle(benchmark::State& state)
{
    Run(state, SingleTexts(), [](const std::string& text) {
        auto value = orlet::ParseSingle(text);
        benchmark::DoNotOptimize(value);
    });
}

void FromCharsDouble(benchmark::State& state)
{
    Run(state, SingleTexts(), [](const std::string& text) {
        // A failed conversion leaves the variable untouched, so it starts with a defined value.
        double value = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(result.ptr);
    });
}

template <typename Format> void FormatForm(benchmark::State& state, Format format)
{
    Run(state, RandomValues(), [&](std::int32_t value) {
        auto text = format(value);
        benchmark::DoNotOptimize(text);
    });
}

template <typename Format, typename Parse> void ParseForm(benchmark::State& state, Format format, Parse parse)
{
    // Each capture passes lambdas of its own types, so each gets its own vector. The library may
    // call a benchmark several times while it settles the iteration count; clearing keeps the
    // texts from piling up.
    static std::vector<std::string> texts;
    texts.clear();
    for (const std::int32_t value : RandomValues())
        texts.push_back(format(value));
    Run(state, texts, [&](const std::string& text) {
        auto value = parse(text);
        benchmark::DoNotOptimize(value);
    });
}

} // namespace

BENCHMARK(FormatSingle);
BENCHMARK(ToCharsDouble17);
BENCHMARK(ParseSingle);
BENCHMARK(FromCharsDouble);

// The counts 8, 11 and 32 used here are the digits that 32 bits take: 32 / 4 = 8 in hex, 32 / 3
// rounded up = 11 in octal, and 32 in binary.
BENCHMARK_CAPTURE(FormatForm, Hex, [](std::int32_t v) { return orlet::FormatHex(v, 8); });
BENCHMARK_CAPTURE(FormatForm, Signed, [](std::int32_t v) { return orlet::FormatSigned(v); });
BENCHMARK_CAPTURE(FormatForm, Unsigned, [](std::int32_t v) { return orlet::FormatUnsigned(v); });
BENCHMARK_CAPTURE(FormatForm, Signed16, [](std::int32_t v) { return orlet::FormatSigned16(v); });
BENCHMARK_CAPTURE(FormatForm, Oct, [](std::int32_t v) { return orlet::FormatOct(v, 11); });
BENCHMARK_CAPTURE(FormatForm, Bin, [](std::int32_t v) { return orlet::FormatBin(v, 32); });
BENCHMARK_CAPTURE(FormatForm, Ascii, [](std::int32_t v) { return orlet::FormatAscii(v); });

// In these pairs the first lambda only prepares the texts; the second is what gets timed.
BENCHMARK_CAPTURE(
    ParseForm, Hex, [](std::int32_t v) { return orlet::FormatHex(v, 8); },
    [](const std::string& t) { return orlet::ParseHexText(t); });
BENCHMARK_CAPTURE(
    ParseForm, Signed, [](std::int32_t v) { return orlet::FormatSigned(v); },
    [](const std::string& t) { return orlet::ParseInteger(t, 0); });
BENCHMARK_CAPTURE(
    ParseForm, Unsigned, [](std::int32_t v) { return orlet::FormatUnsigned(v); },
    [](const std::string& t) { return orlet::ParseUnsigned(t); });
BENCHMARK_CAPTURE(
    ParseForm, Oct, [](std::int32_t v) { return orlet::FormatOct(v, 11); },
    [](const std::string& t) { return orlet::ParseOct(t, 0); });
BENCHMARK_CAPTURE(
    ParseForm, Bin, [](std::int32_t v) { return orlet::FormatBin(v, 32); },
    [](const std::string& t) { return orlet::ParseBin(t, 0); });
BENCHMARK_CAPTURE(
    ParseForm, Ascii, [](std::int32_t v) { return orlet::FormatAscii(v); },
    [](const std::string& t) { return orlet::ParseAscii(t); });
// The added blanks give the trim something to remove at both ends.
BENCHMARK_CAPTURE(
    ParseForm, Trim, [](std::int32_t v) { return "  " + orlet::FormatSigned(v) + " "; },
    [](const std::string& t) { return orlet::TrimText(t); });

BENCHMARK_MAIN();
