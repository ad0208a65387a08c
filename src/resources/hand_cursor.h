#pragma once
#include "ui/screen.h"

namespace zorplin::res {

// "HANDPOINT": a pointing hand, the index finger up with the hot spot at its
// tip, the thumb out to the left, the folded fingers to the right and a cuff
// at the wrist.
extern const ui::CursorImage kHandPoint;

}  // namespace zorplin::res
