/*
 * Maps a screen's ratio to a drawn density, and a density to its bitmap's file name.
 */
#include "shell/density.h"

#include <array>

namespace orlet {
namespace {

constexpr std::array<qreal, 2> DrawnDensities = {1.5, 2.0};

} // namespace

qreal ArtworkDensity(qreal devicePixelRatio)
{
    // Negated so that NaN also gives 1.
    if (!(devicePixelRatio > 1.0))
        return 1.0;
    // Relies on ascending order; the slack keeps a ratio of 1.5000001 at 1.5.
    for (qreal density : DrawnDensities)
        if (density >= devicePixelRatio - 1e-6)
            return density;
    return DrawnDensities.back();
}

QString DensityPath(const QString& path, qreal density)
{
    if (!(density > 1.0))
        return path;
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    // A dot before the last slash is a directory's: "a.b/skin" at 2 gives "a.b/skin@2x".
    const qsizetype at = dot > slash ? dot : path.size();
    return path.left(at) + u'@' + QString::number(density) + u'x' + path.mid(at);
}

} // namespace orlet
