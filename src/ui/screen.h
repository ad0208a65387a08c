#pragma once
// The screen's cursor table: cursor numbers to images, shared by every form
// of an application.
#include <cstdint>
#include <map>

namespace ui {

// A two-colour cursor with transparency: one string per row, 'X' black,
// 'o' white, anything else transparent.
struct CursorImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
  const char* const* rows = nullptr;
};

class Screen {
 public:
  // Stores an image under a number, replacing what was stored there.
  void SetCursor(int32_t number, const CursorImage* image) { cursors_[number] = image; }
  // nullptr for a number nothing was stored under (the platform's arrow).
  const CursorImage* Cursor(int32_t number) const {
    auto it = cursors_.find(number);
    return it == cursors_.end() ? nullptr : it->second;
  }

 private:
  std::map<int32_t, const CursorImage*> cursors_;
};

}  // namespace ui
