#pragma once
#include <QFont>
#include <QString>

#include <vector>

namespace orlet {

// The pixel size the form's font has where every text fits.
inline constexpr int FormPixelSize = 21;

// Tahoma at 21 pixels: the system's where fontconfig has one, else the metric-compatible file
// shipped with Wine's fonts, else the system sans font.
QFont FormFont();

// A text a field must show whole, and the width the field gives it.
struct TextInRoom {
    QString text;
    int room;
};

// The largest pixel size from maxPixelSize down (to a floor of 6) at which every text fits its
// room in this font: the family the machine has may run wider than the one the layout was
// drawn for.
int FittingPixelSize(QFont font, int maxPixelSize, const std::vector<TextInRoom>& texts);

} // namespace orlet
