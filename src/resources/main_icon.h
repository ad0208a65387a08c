#pragma once
// The program icon, shared by every form and the notification-area icon.
#include "ui/icon.h"

namespace zorplin::res {

// A grey raised push-button captioned "OK" in purple, 32 x 32 and 16 x 16, in
// the 16 colours of the classic palette.
const ui::Icon& MainIcon();

}  // namespace zorplin::res
