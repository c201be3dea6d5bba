#pragma once
#include <QImage>
#include <QString>

#include <vector>

namespace genassets {

// One small picture for a button or a spin arrow, with the path it takes under resources/ and
// the bits per pixel its bitmap file is written with.
struct Glyph {
    QString path;
    QImage image;
    int bitsPerPixel;
};

// The seven command-button glyphs (16 x 16 logical pixels, white transparent corner) and the two
// spin arrows (9 x 6 on olive), drawn with `scale` pixels per logical pixel (the size rounded
// up). Every pixel is one of the glyph's own colours, never a blend: the key colour stays exact.
std::vector<Glyph> Glyphs(double scale = 1.0);

} // namespace genassets
