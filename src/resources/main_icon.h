#pragma once
// The program icon, shared by every form and the notification-area icon.
#include "ui/icon.h"

namespace zorplin::res {

// A grey raised push-button captioned "OK" in purple, 32 x 32 and 16 x 16, in
// the 16 colours of the classic palette.
const ui::Icon& MainIcon();

// MainIcon() drawn at SIZE x SIZE for the desktops' larger views: a multiple of
// one of its pictures (the largest that fits) with each pixel a square block;
// a size no picture divides gets the largest picture as squares of the
// fractional size, each pixel the average of what it covers, as a renderer
// draws the scalable icon.
ui::IconImage MainIconAt(int size);

}  // namespace zorplin::res
