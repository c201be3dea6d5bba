#include "glyphart.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace genassets {
namespace {

constexpr QRgb Key = qRgb(255, 255, 255);
// White inside a glyph must not be the transparent key, so it is a hair below it.
constexpr QRgb Paper = qRgb(250, 250, 250);
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb DarkGrey = qRgb(64, 64, 64);
constexpr QRgb Olive = qRgb(128, 128, 0);

QImage FromArt(const std::vector<const char*>& rows, const QHash<char, QRgb>& colours)
{
    const int height = int(rows.size());
    const int width = int(std::strlen(rows.front()));
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        if (int(std::strlen(rows[y])) != width)
            throw std::logic_error("glyph art: ragged row");
        for (int x = 0; x < width; ++x) {
            const auto colour = colours.constFind(rows[y][x]);
            if (colour == colours.cend())
                throw std::logic_error("glyph art: unknown colour letter");
            image.setPixel(x, y, *colour);
        }
    }
    return image;
}

QImage PasteGlyph()
{
    return FromArt(
        {
            "....kkkkk.......",
            ".oookgggkooo....",
            ".oyykkkkkyyo....",
            ".oyyyyyyyyyo....",
            ".oyyyyyyyyyo....",
            ".oyyyyyyyyyo....",
            ".oyyyysssssssss.",
            ".oyyyyswwwwwwws.",
            ".oyyyyswlllllws.",
            ".oyyyyswwwwwwws.",
            ".oyyyyswllllwws.",
            ".oyyyyswwwwwwws.",
            ".oyyyyswlllllws.",
            ".oyyyyswwwwwwws.",
            ".ooooosswwwwwws.",
            "......sssssssss.",
        },
        {{'.', Key},
         {'k', qRgb(72, 72, 72)},
         {'g', qRgb(176, 176, 176)},
         {'o', qRgb(140, 100, 0)},
         {'y', qRgb(255, 214, 40)},
         {'s', qRgb(96, 104, 128)},
         {'w', Paper},
         {'l', qRgb(120, 140, 180)}});
}

QImage CopyGlyph()
{
    return FromArt(
        {
            ".nnnnnnnnn......",
            ".nbbbbbbbn......",
            ".nbllllbbn......",
            ".nbbbbbbbn......",
            ".nbllllnnnnnn...",
            ".nbbbbbnbbbbnn..",
            ".nbllllnbbbbbnn.",
            ".nbbbbbnbllllbn.",
            ".nbllllnbbbbbbn.",
            ".nbbbbbnbllllbn.",
            ".nbllllnbbbbbbn.",
            ".nbbbbbnblllbbn.",
            ".nnnnnnnbbbbbbn.",
            ".......nblllbbn.",
            ".......nbbbbbbn.",
            ".......nnnnnnnn.",
        },
        {{'.', Key}, {'n', qRgb(40, 72, 140)}, {'b', qRgb(200, 224, 250)}, {'l', qRgb(110, 144, 204)}});
}

QImage ExitGlyph()
{
    return FromArt(
        {
            "................",
            ".DDDDDDDDDDDDDD.",
            ".DrrrrrrrrrrrrD.",
            ".DrrrrrwwrrrrrD.",
            ".DrrrwrwwrwrrrD.",
            ".DrrwwrwwrwwrrD.",
            ".DrwwrrwwrrwwrD.",
            ".DrwrrrwwrrrwrD.",
            ".DrwrrrwwrrrwrD.",
            ".DrwrrrrrrrrwrD.",
            ".DrwwrrrrrrwwrD.",
            ".DrrwwrrrrwwrrD.",
            ".DrrrwwwwwwrrrD.",
            ".DrrrrrrrrrrrrD.",
            ".DDDDDDDDDDDDDD.",
            "................",
        },
        {{'.', Key}, {'D', qRgb(128, 0, 0)}, {'r', qRgb(212, 32, 32)}, {'w', Paper}});
}

QImage ResetGlyph()
{
    return FromArt(
        {
            "................",
            "................",
            "......xxxx......",
            ".....xxxxxx.....",
            "....xxx..xxx....",
            "....xx....xx....",
            "....xx....xx....",
            "....xx....xx....",
            "....xx....xx....",
            "....xx....xx....",
            "....xx....xx....",
            "....xxx..xxx....",
            ".....xxxxxx.....",
            "......xxxx......",
            "................",
            "................",
        },
        {{'.', Key}, {'x', DarkGrey}});
}

// A tilde: one period of a sine across the glyph, a little over two pixels thick.
QImage NotGlyph()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Key);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double nearest = 1e9;
            for (double t = 1.5; t <= 14.5; t += 0.05) {
                const double cy = 7.5 - 2.4 * std::sin((t - 1.5) / 13.0 * 2.0 * std::numbers::pi);
                nearest = std::min(nearest, std::hypot(x + 0.5 - t, y + 0.5 - cy));
            }
            if (nearest < 1.3)
                image.setPixel(x, y, DarkGrey);
        }
    return image;
}

// '<<': two chevrons three pixels thick whose tips sit on the middle row.
QImage ShiftLeftGlyph()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Key);
    for (int tip : {1, 7})
        for (int y = 3; y <= 13; ++y)
            for (int dx = 0; dx < 3; ++dx)
                image.setPixel(tip + std::abs(y - 8) + dx, y, Black);
    return image;
}

QImage SpinGlyph(bool up)
{
    QImage image(9, 6, QImage::Format_RGB32);
    image.fill(Olive);
    for (int row = 0; row < 4; ++row) {
        const int y = up ? 1 + row : 4 - row;
        for (int x = 4 - row; x <= 4 + row; ++x)
            image.setPixel(x, y, Black);
    }
    return image;
}

} // namespace

std::vector<Glyph> Glyphs()
{
    const QImage shiftLeft = ShiftLeftGlyph();
    return {
        {"glyphs/paste.bmp", PasteGlyph(), 24},
        {"glyphs/copy.bmp", CopyGlyph(), 24},
        {"glyphs/exit.bmp", ExitGlyph(), 24},
        {"glyphs/shiftleft.bmp", shiftLeft, 24},
        {"glyphs/not.bmp", NotGlyph(), 24},
        {"glyphs/shiftright.bmp", shiftLeft.mirrored(true, false), 24},
        {"glyphs/reset.bmp", ResetGlyph(), 24},
        {"glyphs/spinup.bmp", SpinGlyph(true), 32},
        {"glyphs/spindown.bmp", SpinGlyph(false), 32},
    };
}

} // namespace genassets
