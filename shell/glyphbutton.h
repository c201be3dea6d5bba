#pragma once
#include <QIcon>
#include <QPushButton>

namespace orlet {

// A 23 x 22 push button showing a 16 x 16 glyph whose bottom-left colour is transparent.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    explicit GlyphButton(const QImage& glyph, QWidget* parent = nullptr);
    explicit GlyphButton(const QIcon& glyph, QWidget* parent = nullptr);
};

// The glyph with every pixel of its bottom-left colour made transparent.
QPixmap TransparentGlyph(const QImage& glyph);

// The glyph bitmap at `path`, made transparent, with the drawings of it for denser screens: each
// is read the first time a screen of its density asks for the icon, so a 1x screen reads only
// the 1x file. A denser file that is missing or of the wrong size leaves the 1x glyph.
QIcon GlyphIcon(const QString& path);

} // namespace orlet
