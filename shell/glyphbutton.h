#pragma once
#include <QPushButton>

namespace orlet {

// A 23 x 22 push button showing a 16 x 16 glyph whose bottom-left colour is transparent.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    explicit GlyphButton(const QImage& glyph, QWidget* parent = nullptr);
};

// The glyph with every pixel of its bottom-left colour made transparent.
QPixmap TransparentGlyph(const QImage& glyph);

} // namespace orlet
