#include "glyphart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace genassets {
namespace {

constexpr QRgb Key = qRgb(255, 255, 255);
// White inside a glyph must not be the transparent key, so it is a hair below it.
constexpr QRgb Paper = qRgb(250, 250, 250);
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb DarkGrey = qRgb(64, 64, 64);
constexpr QRgb Olive = qRgb(128, 128, 0);

// The glyphs are drawn as shapes in logical pixels and each picture pixel takes the colour of the
// topmost shape over its centre. Outlines and ruled lines are one picture pixel thick (`hair`),
// so a denser picture shows finer lines where a stretched one would show fat ones; strokes that
// are part of the figure keep their logical width.
struct Canvas {
    double hair; // one picture pixel, in logical pixels
};

using Ink = std::function<QRgb(double x, double y, const Canvas& c)>; // 0 where nothing is drawn
constexpr QRgb None = 0;

bool InBox(double x, double y, double left, double top, double right, double bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// A box with a one-pixel border.
QRgb Framed(double x, double y, const Canvas& c, QRectF box, QRgb border, QRgb fill)
{
    if (!InBox(x, y, box.left(), box.top(), box.right(), box.bottom()))
        return None;
    const bool inner
        = InBox(x, y, box.left() + c.hair, box.top() + c.hair, box.right() - c.hair, box.bottom() - c.hair);
    return inner ? fill : border;
}

// A ruled line one pixel high through the middle of logical row `row`.
bool Rule(double x, double y, const Canvas& c, double left, double right, double row)
{
    return x >= left && x < right && y >= row + 0.5 - c.hair / 2 && y < row + 0.5 + c.hair / 2;
}

QImage Render(int width, int height, double scale, QRgb background, const Ink& ink)
{
    const QSize size(int(std::ceil(width * scale)), int(std::ceil(height * scale)));
    QImage image(size, QImage::Format_RGB32);
    const Canvas canvas {1.0 / scale};
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb colour = ink((x + 0.5) / scale, (y + 0.5) / scale, canvas);
            image.setPixel(x, y, colour == None ? background : colour);
        }
    return image;
}

// A yellow clipboard with its clip at the top and a ruled sheet over its lower right.
QImage PasteGlyph(double scale)
{
    return Render(16, 16, scale, Key, [](double x, double y, const Canvas& c) -> QRgb {
        constexpr QRgb Slate = qRgb(96, 104, 128), Ruling = qRgb(120, 140, 180);
        if (const QRgb sheet = Framed(x, y, c, {6, 6, 9, 10}, Slate, Paper)) {
            const bool ruled
                = Rule(x, y, c, 8, 13, 8) || Rule(x, y, c, 8, 12, 10) || Rule(x, y, c, 8, 13, 12);
            return ruled && sheet == Paper ? Ruling : sheet;
        }
        if (const QRgb clip = Framed(x, y, c, {4, 0, 5, 3}, qRgb(72, 72, 72), qRgb(176, 176, 176)))
            return clip;
        return Framed(x, y, c, {1, 1, 11, 14}, qRgb(140, 100, 0), qRgb(255, 214, 40));
    });
}

// Two overlapping pale blue sheets, ruled, the front one with a folded corner.
QImage CopyGlyph(double scale)
{
    return Render(16, 16, scale, Key, [](double x, double y, const Canvas& c) -> QRgb {
        constexpr QRgb Navy = qRgb(40, 72, 140), Pale = qRgb(200, 224, 250), Ruling = qRgb(110, 144, 204);
        // The front sheet, 7..15 x 4..16, its top right corner folded along a diagonal.
        const double fold = (x - 12.5) - (y - 4.5); // > 0 beyond the fold
        if (InBox(x, y, 7, 4, 15, 16) && fold <= 0.5 * c.hair) {
            const QRgb sheet = Framed(x, y, c, {7, 4, 8, 12}, Navy, Pale);
            if (sheet == Navy || fold > -1.5 * c.hair)
                return Navy;
            const bool ruled = Rule(x, y, c, 9, 13, 7) || Rule(x, y, c, 9, 13, 9) || Rule(x, y, c, 9, 12, 11)
                || Rule(x, y, c, 9, 12, 13);
            return ruled ? Ruling : Pale;
        }
        if (const QRgb sheet = Framed(x, y, c, {1, 0, 9, 13}, Navy, Pale)) {
            const bool ruled = sheet == Pale
                && (Rule(x, y, c, 3, 7, 2) || Rule(x, y, c, 3, 7, 4) || Rule(x, y, c, 3, 7, 6)
                    || Rule(x, y, c, 3, 7, 8) || Rule(x, y, c, 3, 7, 10));
            return ruled ? Ruling : sheet;
        }
        return None;
    });
}

// A red square with a white ring broken at the top by an upright white bar.
QImage ExitGlyph(double scale)
{
    return Render(16, 16, scale, Key, [](double x, double y, const Canvas& c) -> QRgb {
        const QRgb square = Framed(x, y, c, {1, 1, 14, 14}, qRgb(128, 0, 0), qRgb(212, 32, 32));
        if (square != qRgb(212, 32, 32))
            return square;
        const bool bar = InBox(x, y, 7, 3, 9, 9);
        const double r = std::hypot(x - 8.0, y - 8.6);
        const bool gap = y < 8.0 && std::abs(x - 8.0) < 2.0;
        const bool ring = r >= 3.5 && r < 4.7 && !gap;
        return bar || ring ? Paper : square;
    });
}

// A dark grey upright oval ring: the digit zero.
QImage ResetGlyph(double scale)
{
    return Render(16, 16, scale, Key, [](double x, double y, const Canvas&) -> QRgb {
        const double r = std::hypot((x - 8.0) / 4.0, (y - 8.0) / 6.0);
        const double inner = std::hypot((x - 8.0) / 2.0, (y - 8.0) / 4.1);
        return r < 1.0 && inner >= 1.0 ? DarkGrey : None;
    });
}

// A tilde: one period of a sine across the glyph, a little over two pixels thick.
QImage NotGlyph(double scale)
{
    return Render(16, 16, scale, Key, [](double x, double y, const Canvas&) -> QRgb {
        double nearest = 1e9;
        for (double t = 1.5; t <= 14.5; t += 0.02) {
            const double cy = 7.5 - 2.4 * std::sin((t - 1.5) / 13.0 * 2.0 * std::numbers::pi);
            nearest = std::min(nearest, std::hypot(x - t, y - cy));
        }
        return nearest < 1.3 ? DarkGrey : None;
    });
}

// '<<' or '>>': two chevrons three pixels thick whose tips sit on the middle row.
QImage ShiftGlyph(double scale, bool left)
{
    return Render(16, 16, scale, Key, [left](double x, double y, const Canvas&) -> QRgb {
        const double u = left ? x : 16.0 - x;
        if (y < 3.0 || y >= 14.0)
            return None;
        for (double tip : {1.0, 7.0}) {
            const double edge = tip + std::abs(y - 8.5);
            if (u >= edge && u < edge + 3.0)
                return Black;
        }
        return None;
    });
}

// A black triangle four rows high on olive, pointing up or down.
QImage SpinGlyph(double scale, bool up)
{
    return Render(9, 6, scale, Olive, [up](double x, double y, const Canvas&) -> QRgb {
        const double depth = up ? y - 1.0 : 5.0 - y; // from the tip
        return depth >= 0.0 && depth < 4.0 && std::abs(x - 4.5) <= depth ? Black : None;
    });
}

} // namespace

std::vector<Glyph> Glyphs(double scale)
{
    return {
        {"glyphs/paste.bmp", PasteGlyph(scale), 24},
        {"glyphs/copy.bmp", CopyGlyph(scale), 24},
        {"glyphs/exit.bmp", ExitGlyph(scale), 24},
        {"glyphs/shiftleft.bmp", ShiftGlyph(scale, true), 24},
        {"glyphs/not.bmp", NotGlyph(scale), 24},
        {"glyphs/shiftright.bmp", ShiftGlyph(scale, false), 24},
        {"glyphs/reset.bmp", ResetGlyph(scale), 24},
        {"glyphs/spinup.bmp", SpinGlyph(scale, true), 32},
        {"glyphs/spindown.bmp", SpinGlyph(scale, false), 32},
    };
}

} // namespace genassets
