#pragma once
#include <QByteArray>
#include <QImage>

#include <array>

namespace genassets {

// The sixteen colours of the standard Windows 16-colour palette, in palette order.
extern const std::array<QRgb, 16> StandardPalette;

// The program's icon, 32 x 32: a group of blue and grey office towers. Every opaque pixel is one
// of StandardPalette; the rest is fully transparent.
QImage AppIcon();

// A .ico file holding the icon as its one 4-bit image, with an AND mask for the transparent pixels.
QByteArray IcoFile(const QImage& icon);

} // namespace genassets
