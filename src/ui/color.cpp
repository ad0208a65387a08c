#include "ui/color.h"

namespace ui {

uint32_t ClassicSystemRgb(uint32_t index) {
  switch (index) {
    case 0: return 0xC8C8C8;
    case 1: return 0x808000;  // teal desktop
    case 2: return 0x800000;
    case 5: return 0xFFFFFF;
    case 6:
    case 8: return 0x000000;
    case 13: return 0x800000;  // navy
    case 14: return 0xFFFFFF;
    case 15: return 0xC0C0C0;
    case 16:
    case 17: return 0x808080;
    case 18: return 0x000000;
    case 20: return 0xFFFFFF;
    case 21: return 0x000000;
    default: return 0xC0C0C0;  // 22 among them
  }
}

}  // namespace ui
