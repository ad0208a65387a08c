#pragma once
// The widest line of a control's caption, as the platform measures it: what
// the dialogs' fit tests hold against the room each control has.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/control.h"

namespace zorplin::testing {

inline int32_t TextWidth(ui::Control& c) {
  int32_t widest = 0;
  std::string_view text = c.Caption();
  for (size_t from = 0;;) {
    size_t nl = text.find('\n', from);
    widest = std::max(widest,
                      ui::App().Platform().MeasureText(c.GetFont(), std::string(text.substr(from, nl - from))).width);
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  return widest;
}

}  // namespace zorplin::testing
