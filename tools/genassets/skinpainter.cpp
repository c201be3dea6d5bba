#include "skinpainter.h"

#include <algorithm>
#include <cmath>

namespace genassets {
namespace {

constexpr int Width = 655;
constexpr int Height = 472;

struct Vec {
    double x, y;
};

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double SmoothStep(double edge0, double edge1, double v)
{
    const double t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

// Signed distance to a rounded box given by its edges; negative inside.
double RoundedBox(Vec p, double left, double top, double right, double bottom, double radius)
{
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double qx = std::abs(p.x - cx) - (right - left) / 2 + radius;
    const double qy = std::abs(p.y - cy) - (bottom - top) / 2 + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

constexpr Vec KnobCentre {579.5, 63.9};

// A rounded square-ish circle (superellipse); the field divided by its gradient approximates the
// distance near the edge, which is all the shading needs.
double Knob(Vec p)
{
    constexpr double cx = KnobCentre.x, cy = KnobCentre.y, a = 63.7, b = 58.6, n = 2.5;
    auto field = [](double x, double y) {
        return std::pow(std::pow(std::abs(x - cx) / a, n) + std::pow(std::abs(y - cy) / b, n), 1.0 / n) - 1.0;
    };
    const double f = field(p.x, p.y);
    const double h = 0.01;
    const double gx = (field(p.x + h, p.y) - field(p.x - h, p.y)) / (2 * h);
    const double gy = (field(p.x, p.y + h) - field(p.x, p.y - h)) / (2 * h);
    return f / std::max(std::hypot(gx, gy), 1e-6);
}

// Union with a rounded fillet of radius k where the two shapes meet.
double SmoothUnion(double a, double b, double k)
{
    const double h = std::max(k - std::abs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k / 4.0;
}

// The body carries the bit boxes and the nibble row, the waist the string to octal rows, the foot
// the binary and floating-point rows, each with a dozen pixels or more around its controls; the
// knob clears the corners of its seven buttons by four.
double Body(Vec p) { return RoundedBox(p, 22, 84, 626, 171, 18); }

// The outline: body and knob, waist, foot, joined by fillets.
double Shape(Vec p)
{
    const double body = Body(p);
    const double waist = RoundedBox(p, 134, 150, 508, 360, 14);
    const double foot = RoundedBox(p, 72, 341, 582, 447, 24);
    double d = SmoothUnion(body, Knob(p), 16);
    d = SmoothUnion(d, waist, 26);
    return SmoothUnion(d, foot, 26);
}

// Outward normal from the distance field.
Vec Normal(Vec p)
{
    const double h = 0.5;
    const double gx = Shape({p.x + h, p.y}) - Shape({p.x - h, p.y});
    const double gy = Shape({p.x, p.y + h}) - Shape({p.x, p.y - h});
    const double len = std::max(std::hypot(gx, gy), 1e-9);
    return {gx / len, gy / len};
}

struct Colour {
    double r, g, b;
};

Colour Mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr Colour White {255, 255, 255};
constexpr Colour Panel {236, 233, 216};
constexpr Colour Highlight {251, 249, 240};
constexpr Colour Lowlight {196, 190, 166};
constexpr Colour Rim {124, 118, 98};
constexpr Colour ShadowInk {48, 44, 36};

// Shadow of the shape cast down and to the right, softened over a few pixels.
double ShadowAlpha(Vec p)
{
    const double cast = Shape({p.x - 3.0, p.y - 4.0});
    const double contact = Shape(p);
    const double castAlpha = 0.42 * (1.0 - SmoothStep(-1.0, 6.0, cast));
    const double contactAlpha = 0.30 * (1.0 - SmoothStep(0.0, 2.5, contact));
    return std::max(castAlpha, contactAlpha);
}

// The panel's own colour at a point inside it: a gentle top-to-bottom sheen and a bevel lit
// from the top left. `pixel` is the size of one pixel in logical units: edges blend over one
// pixel of the picture being drawn, so denser pictures get sharper edges, not wider ones.
Colour PanelColour(Vec p, double d, double pixel)
{
    const double sheen = (p.y / Height - 0.5) * -0.10; // +5% at the top, -5% at the bottom
    Colour c = sheen > 0 ? Mix(Panel, Highlight, sheen * 2.0) : Mix(Panel, Lowlight, -sheen * 1.2);
    const double bevel = 1.0 - SmoothStep(1.0, 6.0, -d);
    if (bevel > 0) {
        const Vec n = Normal(p);
        const double lit = -n.x * 0.6 - n.y * 0.8; // > 0 where the edge faces the light
        c = lit > 0 ? Mix(c, Highlight, bevel * lit * 0.95) : Mix(c, Lowlight, bevel * -lit * 0.9);
    }
    // The part of the knob above the body catches more light towards its top left, as a dome
    // would, fading out where it meets the body.
    const double dome = SmoothStep(-2.0, 16.0, Body(p));
    if (dome > 0) {
        const double t
            = std::clamp(((p.x - KnobCentre.x) * -0.6 + (p.y - KnobCentre.y) * -0.8) / 60.0, -1.0, 1.0);
        if (t > 0)
            c = Mix(c, Highlight, dome * t * 0.5);
    }
    // A dark rim of about one logical pixel, anti-aliased into the panel.
    const double rim = SmoothStep(-1.1 - pixel / 2, -1.1 + pixel / 2, d);
    return Mix(c, Rim, rim);
}

QRgb ToRgb(Colour c)
{
    auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    int r = channel(c.r), g = channel(c.g), b = channel(c.b);
    if (r == 255 && g == 255 && b == 255)
        b = 254; // never the key colour inside the shape
    return qRgb(r, g, b);
}

} // namespace

QSize SkinPixels(double scale) { return {int(std::ceil(Width * scale)), int(std::ceil(Height * scale))}; }

QImage SkinPicture(double scale)
{
    constexpr double ShadowCut = 0.16; // fainter shadow is left out of the window
    // The window's outline is taken from the 1x picture at every density: a denser picture keeps
    // the key colour exactly where the logical pixel under each of its pixels has it.
    const QImage outline = scale == 1.0 ? QImage() : SkinPicture(1.0);
    const QSize size = SkinPixels(scale);
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const Vec p {(x + 0.5) / scale, (y + 0.5) / scale};
            if (!outline.isNull()) {
                const int lx = std::min(int(p.x), Width - 1), ly = std::min(int(p.y), Height - 1);
                if ((outline.pixel(lx, ly) & 0xffffff) == 0xffffff)
                    continue;
            }
            const double d = Shape(p);
            if (d <= 0.0) {
                image.setPixel(x, y, ToRgb(PanelColour(p, d, 1.0 / scale)));
                continue;
            }
            // Inside the 1x outline, a sliver of a denser picture may fall below the cut: it
            // keeps the faintest shadow colour that the 1x picture shows.
            const double alpha = ShadowAlpha(p);
            if (alpha >= ShadowCut || !outline.isNull())
                image.setPixel(x, y, ToRgb(Mix(White, ShadowInk, std::max(alpha, ShadowCut))));
        }
    return image;
}

} // namespace genassets
