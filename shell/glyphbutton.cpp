/*
 * Makes toolbar-style icons from bitmaps, with the background cleared and one drawing kept per
 * screen density. TransparentGlyph clears the key colour for plain images and for the icon engine
 * alike. The engine loads the 1x glyph when it is built and measures requests against it: size
 * over 1x size gives a ratio, ArtworkDensity turns that into a density, and atDensity returns the
 * cached drawing or loads it. Both GlyphButton constructors end in the one that takes a QIcon.
 */
#include "shell/glyphbutton.h"

#include "shell/density.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <map>

namespace orlet {

QPixmap TransparentGlyph(const QImage& glyph)
{
    if (glyph.isNull())
        return {};
    // A 32-bit format with alpha is needed both for the QRgb cast below and for clear pixels to
    // exist.
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32);
    const QRgb key
        = qRgb(qRed(image.pixel(0, image.height() - 1)), qGreen(image.pixel(0, image.height() - 1)),
               qBlue(image.pixel(0, image.height() - 1)));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked off because qRgb sets it to 255 in the key.
            if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

namespace {

// Hands out the glyph drawn for the density a request asks for. QIcon asks for the logical size
// times the screen's ratio; the answer's own size tells QIcon its ratio.
class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(const QString& path)
        : FPath(path)
    {
        FByDensity[1.0] = TransparentGlyph(QImage(path));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QPixmap& base = FByDensity[1.0];
        // Also keeps the divisions below from dividing by zero.
        if (base.isNull())
            return {};
        // The lesser of the two: a size rounded up on one side must not ask for the next density.
        const qreal ratio
            = std::min(qreal(size.width()) / base.width(), qreal(size.height()) / base.height());
        QPixmap glyph = atDensity(ArtworkDensity(ratio));
        // The grey look is made afresh on each request, so the cache holds normal drawings only
        // and a changed palette or style takes effect.
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            option.palette = QApplication::palette();
            glyph = QApplication::style()->generatedIconPixmap(mode, glyph, &option);
        }
        return glyph;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Never enlarges: a 16 x 16 glyph offered 64 x 64 answers 16 x 16.
        return FByDensity[1.0].size().boundedTo(size);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap glyph = pixmap(rect.size() * ratio, mode, state);
        glyph.setDevicePixelRatio(qreal(glyph.width()) / FByDensity[1.0].width());
        painter->drawPixmap(rect, glyph);
    }

    QIconEngine* clone() const override { return new GlyphEngine(*this); }
    bool isNull() override { return FByDensity[1.0].isNull(); }

private:
    QPixmap atDensity(qreal density)
    {
        auto found = FByDensity.find(density);
        if (found == FByDensity.end()) {
            const QPixmap& base = FByDensity[1.0];
            QPixmap dense = TransparentGlyph(QImage(DensityPath(FPath, density)));
            // Rounded up: a side of 9 at density 1.5 must be 14 pixels. A file that fails to load
            // has size 0 x 0 and so fails this test too.
            const QSize expected(int(std::ceil(base.width() * density)),
                                 int(std::ceil(base.height() * density)));
            if (dense.size() != expected)
                dense = base; // drawn for no such density: the 1x glyph, stretched
            // The fallback is stored as well, so a missing file is tried once per engine.
            found = FByDensity.emplace(density, dense).first;
        }
        return found->second;
    }

    QString FPath;
    std::map<qreal, QPixmap> FByDensity;
};

} // namespace

// The QIcon owns the engine.
QIcon GlyphIcon(const QString& path) { return QIcon(new GlyphEngine(path)); }

GlyphButton::GlyphButton(const QImage& glyph, QWidget* parent)
    : GlyphButton(QIcon(TransparentGlyph(glyph)), parent)
{
}

GlyphButton::GlyphButton(const QIcon& glyph, QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setIconSize(QSize(16, 16));
    setIcon(glyph);
    resize(23, 22);
}

} // namespace orlet
