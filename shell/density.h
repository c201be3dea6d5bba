#pragma once
#include <QString>

namespace orlet {

// The artwork is drawn for 1x screens and again for 1.5x and 2x ones, as NAME@1.5x.bmp and
// NAME@2x.bmp next to NAME.bmp.
//
// The density of artwork to show on a screen of a device-pixel ratio: 1 up to 1x, else the least
// drawn density that is at least the ratio, or the densest one above 2x.
qreal ArtworkDensity(qreal devicePixelRatio);

// The file drawn for a density: ":/skin.bmp" at 2 is ":/skin@2x.bmp"; at 1 the path itself.
QString DensityPath(const QString& path, qreal density);

} // namespace orlet
