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

// The seven command-button glyphs (16 x 16, white transparent corner) and the two spin arrows
// (9 x 6 on olive).
std::vector<Glyph> Glyphs();

} // namespace genassets
