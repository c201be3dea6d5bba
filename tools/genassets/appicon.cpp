/*
 * Paints a small skyline icon and serialises a 32 x 32 image as a single-image icon file. The two
 * halves meet in StandardPalette: the drawing writes its entries as opaque pixels on a transparent
 * ground, and the writer searches the same table to turn each visible pixel back into a 4-bit
 * index. Visible pixels must therefore match a palette entry exactly, so smoothing or blending the
 * picture would make the export throw.
 */
#include "appicon.h"

#include <algorithm>
#include <stdexcept>

namespace genassets {

const std::array<QRgb, 16> StandardPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

namespace {

// Each value is an index into StandardPalette, so reordering that table would silently recolour
// the drawing.
enum Colour {
    Black = 0,
    Navy = 4,
    Silver = 7,
    Grey = 8,
    Red = 9,
    Yellow = 11,
    Blue = 12,
    Aqua = 14,
    White = 15
};

struct Tower {
    int left, top, right, bottom; // inclusive
    Colour face, shade, window, litWindow;
};

void Put(QImage& icon, int x, int y, Colour c)
{
    // Points outside the image are dropped, so shapes may overhang its edges.
    if (x >= 0 && y >= 0 && x < icon.width() && y < icon.height())
        icon.setPixel(x, y, StandardPalette[c]);
}

// A black-outlined block with a shaded right face and a grid of windows, a few of them lit.
void DrawTower(QImage& icon, const Tower& t, int windowStep)
{
    for (int y = t.top; y <= t.bottom; ++y)
        for (int x = t.left; x <= t.right; ++x) {
            const bool edge = x == t.left || x == t.right || y == t.top || y == t.bottom;
            // The outline takes the last column, which leaves two shaded columns, right - 2 and
            // right - 1.
            const bool rightFace = x >= t.right - 2;
            Put(icon, x, y, edge ? Black : rightFace ? t.shade : t.face);
        }
    int row = 0;
    for (int y = t.top + 2; y <= t.bottom - 3; y += windowStep, ++row) {
        int column = 0;
        // Stopping at right - 3 keeps windows off the shaded face: for left 1 and right 11 they
        // fall at x = 3, 5 and 7.
        for (int x = t.left + 2; x <= t.right - 3; x += 2, ++column) {
            // A fixed pattern, so each run gives the same picture: row 0 column 0 is lit, and so
            // is row 3 column 1 (9 + 5 = 14).
            const bool lit = (row * 3 + column * 5) % 7 == 0;
            Put(icon, x, y, lit ? t.litWindow : t.window);
        }
    }
}

} // namespace

QImage AppIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    // Back to front: a grey tower on the left, the tall blue one, a light grey one, a small dark
    // blue one in front.
    DrawTower(icon, {1, 7, 11, 30, Grey, Black, Silver, Yellow}, 3);
    DrawTower(icon, {9, 3, 19, 30, Blue, Navy, Aqua, White}, 2);
    for (int y = 0; y < 3; ++y)
        Put(icon, 14, y, Black); // antenna
    // Has to follow the antenna loop, which paints this pixel black.
    Put(icon, 14, 0, Red);       // its warning light
    DrawTower(icon, {18, 11, 29, 30, Silver, Grey, Navy, Aqua}, 3);
    DrawTower(icon, {6, 19, 15, 30, Navy, Black, Aqua, White}, 3);
    for (int x = 0; x < 32; ++x)
        Put(icon, x, 31, Grey); // street
    return icon;
}

QByteArray IcoFile(const QImage& icon)
{
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    const int size = argb.width();
    if (size != 32 || argb.height() != 32)
        throw std::invalid_argument("IcoFile: 32 x 32 only");

    auto put16 = [](QByteArray& out, quint16 v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    auto put32 = [](QByteArray& out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };

    constexpr quint32 xorStride = 32 / 2; // 4 bits a pixel, already a multiple of 4
    constexpr quint32 andStride = 4;      // 1 bit a pixel, 32 bits a row
    // 40 + 64 + 512 + 128 = 744 bytes: header, palette, colour rows and mask rows.
    constexpr quint32 imageBytes = 40 + 16 * 4 + xorStride * 32 + andStride * 32;

    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, 1); // one image
    out.append(char(32));
    out.append(char(32));
    out.append(char(16)); // colours
    out.append(char(0));
    put16(out, 1); // planes
    put16(out, 4); // bits per pixel
    put32(out, imageBytes);
    // The image starts right after the 6-byte file header and its one 16-byte directory entry.
    put32(out, 6 + 16);

    put32(out, 40);
    put32(out, 32);
    put32(out, 64); // the colour bitmap and the mask stacked
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, xorStride * 32 + andStride * 32);
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    for (QRgb c : StandardPalette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }

    auto indexOf = [](QRgb c) {
        // Rebuilding the colour with qRgb forces alpha to 255, as in the palette entries, so only
        // red, green and blue decide the match.
        const auto it
            = std::find(StandardPalette.begin(), StandardPalette.end(), qRgb(qRed(c), qGreen(c), qBlue(c)));
        if (it == StandardPalette.end())
            throw std::invalid_argument("IcoFile: colour outside the standard palette");
        return int(it - StandardPalette.begin());
    };
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; x += 2) {
            // Transparent pixels get index 0, black, which leaves the background unchanged when it
            // is XORed in after the mask.
            auto nibble = [&](int px) { return qAlpha(argb.pixel(px, y)) ? indexOf(argb.pixel(px, y)) : 0; };
            // The left pixel goes in the high half: Blue (12) beside Navy (4) gives 0xC4.
            out.append(char((nibble(x) << 4) | nibble(x + 1)));
        }
    for (int y = 31; y >= 0; --y)
        for (int byte = 0; byte < 4; ++byte) {
            int bits = 0;
            for (int i = 0; i < 8; ++i)
                if (!qAlpha(argb.pixel(byte * 8 + i, y)))
                    bits |= 0x80 >> i;
            out.append(char(bits));
        }
    return out;
}

} // namespace genassets
