/*
 * Serialises an image as an uncompressed bitmap: the sizes are worked out first, because the
 * headers state them before any pixel is written, then the rows follow from bottom to top. The
 * byte helpers put the low byte first by shifting, so the output does not depend on the host's
 * byte order.
 */
#include "bmpfile.h"

#include <QImage>

#include <stdexcept>

namespace genassets {
namespace {

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

constexpr quint32 PixelsPerMetre = 2834; // 72 dpi
constexpr quint32 FileHeaderSize = 14;
constexpr quint32 InfoHeaderSize = 40;

} // namespace

QByteArray BmpFile(const QImage& image, int bitsPerPixel)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        throw std::invalid_argument("BmpFile: 24 or 32 bits per pixel");
    const int width = image.width();
    const int height = image.height();
    const int bytesPerPixel = bitsPerPixel / 8;
    // Rounds the row up to a multiple of 4: 655 pixels at 24 bits take 1,965 bytes and become
    // 1,968. Rows at 32 bits are already aligned.
    const quint32 stride = (quint32(width) * bytesPerPixel + 3u) & ~3u;
    const quint32 pixelBytes = stride * quint32(height);
    const quint32 offset = FileHeaderSize + InfoHeaderSize;

    QByteArray out;
    out.reserve(int(offset + pixelBytes));
    out.append("BM", 2);
    put32(out, offset + pixelBytes);
    put32(out, 0); // two reserved words
    put32(out, offset);

    put32(out, InfoHeaderSize);
    put32(out, quint32(width));
    put32(out, quint32(height)); // positive: rows bottom-up
    put16(out, 1);               // planes
    put16(out, quint16(bitsPerPixel));
    put32(out, 0); // BI_RGB
    put32(out, pixelBytes);
    put32(out, PixelsPerMetre);
    put32(out, PixelsPerMetre);
    put32(out, 0); // colours used
    put32(out, 0); // important colours

    // Gives each pixel the 32-bit layout that the QRgb cast below relies on, whatever format the
    // caller passed.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        quint32 written = 0;
        for (int x = 0; x < width; ++x) {
            out.append(char(qBlue(line[x])));
            out.append(char(qGreen(line[x])));
            out.append(char(qRed(line[x])));
            if (bytesPerPixel == 4)
                out.append('\0');
            written += bytesPerPixel;
        }
        // Fills the row up to the stride, so that the bytes written agree with pixelBytes in the
        // headers.
        for (; written < stride; ++written)
            out.append('\0');
    }
    return out;
}

} // namespace genassets
