#pragma once
#include <QImage>

namespace genassets {

// The window's skin, 655 x 472 on pure white: a beige panel with a wide upper body carrying a
// round knob at the top right, a narrower waist and a wide foot, bevelled, with a soft shadow
// along its edge. No pixel of the shape is pure white, since white is the key the window
// outline is cut along.
//
// At a scale above 1 the same drawing is made with that many pixels per logical pixel, for screens
// of that density. Its key pixels are exactly those whose logical pixel is key in the 1x picture,
// so the window's outline is one shape at every density.
QImage SkinPicture(double scale = 1.0);
// The picture's size at a scale: the logical size times the scale, rounded up.
QSize SkinPixels(double scale);

} // namespace genassets
