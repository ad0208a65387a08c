#include "ui/screen.h"

#include <map>

namespace ui::screen {

namespace {
std::map<int32_t, const CursorImage*>& Table() {
  static std::map<int32_t, const CursorImage*> table;
  return table;
}
}  // namespace

void SetCursor(int32_t number, const CursorImage* image) { Table()[number] = image; }

const CursorImage* Cursor(int32_t number) {
  auto it = Table().find(number);
  return it == Table().end() ? nullptr : it->second;
}

}  // namespace ui::screen
