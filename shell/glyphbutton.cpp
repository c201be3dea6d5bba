#include "shell/glyphbutton.h"

#include <QImage>
#include <QPixmap>

namespace orlet {

QPixmap TransparentGlyph(const QImage& glyph)
{
    if (glyph.isNull())
        return {};
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32);
    const QRgb key
        = qRgb(qRed(image.pixel(0, image.height() - 1)), qGreen(image.pixel(0, image.height() - 1)),
               qBlue(image.pixel(0, image.height() - 1)));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

GlyphButton::GlyphButton(const QImage& glyph, QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setIconSize(QSize(16, 16));
    setIcon(QIcon(TransparentGlyph(glyph)));
    resize(23, 22);
}

} // namespace orlet
