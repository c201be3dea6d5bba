#pragma once
#include <QImage>

namespace genassets {

// The window's skin, 655 x 472 on pure white: a beige panel with a wide upper body carrying a
// round knob at the top right, a narrower waist and a wide foot, bevelled, with a soft shadow
// along its edge. No pixel of the shape is pure white, since white is the key the window
// outline is cut along.
QImage SkinPicture();

} // namespace genassets
