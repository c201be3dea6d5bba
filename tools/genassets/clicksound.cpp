#include "clicksound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace genassets {
namespace {

constexpr int SampleRate = 44100;
constexpr int Frames = 957;
constexpr int Peak = 5589;

void put16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A soft tick: a low-passed noise burst over a damped low tone, both decaying within a few
// milliseconds. Its own generator keeps the file identical on every machine.
std::vector<double> ClickShape()
{
    std::uint32_t seed = 0x2545f491u;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    std::vector<double> s(Frames);
    double lowPassed = 0.0;
    for (int i = 0; i < Frames; ++i) {
        const double t = double(i) / SampleRate;
        const double attack = std::min(1.0, t / 0.0004);
        lowPassed += 0.35 * (noise() - lowPassed);
        const double burst = lowPassed * std::exp(-t / 0.0016);
        const double tone = std::sin(2.0 * std::numbers::pi * 820.0 * t) * std::exp(-t / 0.0045);
        // The last millisecond fades to silence so the end does not tick again.
        const double tail = std::min(1.0, double(Frames - 1 - i) / (0.001 * SampleRate));
        s[i] = attack * tail * (0.9 * burst + 0.55 * tone);
    }
    return s;
}

} // namespace

QByteArray ClickWave()
{
    const std::vector<double> shape = ClickShape();
    double loudest = 0.0;
    for (double v : shape)
        loudest = std::max(loudest, std::abs(v));
    // Scaling by Peak / loudest maps the loudest sample to exactly Peak and every other below it.
    const double scale = Peak / loudest;

    constexpr std::uint32_t dataBytes = Frames * 2;
    QByteArray out;
    out.append("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, SampleRate);
    put32(out, SampleRate * 2); // bytes per second
    put16(out, 2);              // block align
    put16(out, 16);             // bits per sample
    out.append("data", 4);
    put32(out, dataBytes);
    for (double v : shape)
        put16(out, std::uint16_t(std::int16_t(std::lround(v * scale))));
    return out;
}

} // namespace genassets
