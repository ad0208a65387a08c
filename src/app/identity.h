#pragma once
// What the program tells a platform about itself.
#include "ui/backend.h"

namespace zorplin {

// The window class, the program's name and the faces it names, with the
// installed faces that may draw them.
const ui::ProgramIdentity& Identity();

}  // namespace zorplin
