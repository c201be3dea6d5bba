#pragma once
#include <QByteArray>

class QImage;

namespace genassets {

// An uncompressed bottom-up Windows bitmap (14-byte file header, 40-byte info header, 2,834
// pixels per metre) of the image's RGB. 24 bits per pixel pads rows to 4 bytes; 32 bits per pixel
// stores a zero fourth byte. Written by hand so every header field is ours.
QByteArray BmpFile(const QImage& image, int bitsPerPixel);

} // namespace genassets
