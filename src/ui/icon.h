#pragma once
// A picture for window icons and the notification area: one image per size.
#include <cstdint>
#include <vector>

namespace ui {

struct IconImage {
  int32_t width = 0;
  int32_t height = 0;
  // 0xAARRGGBB, row by row from the top; alpha 0 is a transparent pixel.
  std::vector<uint32_t> argb;
};

struct Icon {
  std::vector<IconImage> images;
};

}  // namespace ui
