#pragma once
#include <QFont>

namespace orlet {

// Tahoma at 21 pixels: the system's where fontconfig has one, else the metric-compatible file
// shipped with Wine's fonts, else the system sans font.
QFont FormFont();

} // namespace orlet
