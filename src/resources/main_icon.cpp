#include "resources/main_icon.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zorplin::res {

namespace {

// The classic 16-colour palette as 0xRRGGBB, by index.
constexpr std::array<uint32_t, 16> kPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// One letter per pixel: k black outline, w white upper and left edge, g dark
// grey lower and right edge, s the grey face, p purple text, . transparent.
constexpr int PaletteIndex(char c) {
  switch (c) {
    case 'k': return 0;
    case 'p': return 5;
    case 's': return 7;
    case 'g': return 8;
    case 'w': return 15;
    default: return -1;
  }
}

// clang-format off
constexpr std::string_view kLarge[32] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwwgk",
    "kwwwwwwwwwwwwwwwwwwwwwwwwwwwwggk",
    "kwwssssssssssssssssssssssssssggk",
    "kwwssssssssssssssssssssssssssggk",
    "kwwssssssssssssssssssssssssssggk",
    "kwwsssssspppppsssppsssppsssssggk",
    "kwwssssspppppppssppssppssssssggk",
    "kwwsssssppsssppssppsppsssssssggk",
    "kwwsssssppsssppssppppssssssssggk",
    "kwwsssssppsssppsspppsssssssssggk",
    "kwwsssssppsssppsspppsssssssssggk",
    "kwwsssssppsssppssppppssssssssggk",
    "kwwsssssppsssppssppsppsssssssggk",
    "kwwssssspppppppssppssppssssssggk",
    "kwwsssssspppppsssppsssppsssssggk",
    "kwwssssssssssssssssssssssssssggk",
    "kwwssssssssssssssssssssssssssggk",
    "kwwssssssssssssssssssssssssssggk",
    "kwgggggggggggggggggggggggggggggk",
    "kggggggggggggggggggggggggggggggk",
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

constexpr std::string_view kSmall[16] = {
    "................",
    "................",
    "kkkkkkkkkkkkkkkk",
    "kwwwwwwwwwwwwwgk",
    "kwssssssssssssgk",
    "kwssppssspsspsgk",
    "kwspsspsspspssgk",
    "kwspsspssppsssgk",
    "kwspsspssppsssgk",
    "kwspsspsspspssgk",
    "kwssppssspsspsgk",
    "kwssssssssssssgk",
    "kggggggggggggggk",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
};
// clang-format on

template <size_t N>
constexpr bool Square(const std::string_view (&rows)[N]) {
  for (std::string_view row : rows) {
    if (row.size() != N) return false;
    for (char c : row) {
      if (c != '.' && PaletteIndex(c) < 0) return false;
    }
  }
  return true;
}
static_assert(Square(kLarge) && Square(kSmall));

template <size_t N>
ui::IconImage Picture(const std::string_view (&rows)[N]) {
  ui::IconImage image;
  image.width = static_cast<int32_t>(rows[0].size());
  image.height = static_cast<int32_t>(N);
  for (std::string_view row : rows) {
    for (char c : row) {
      int index = PaletteIndex(c);
      image.argb.push_back(index < 0 ? 0u : 0xFF000000u | kPalette[static_cast<size_t>(index)]);
    }
  }
  return image;
}

}  // namespace

const ui::Icon& MainIcon() {
  static const ui::Icon kIcon{{Picture(kLarge), Picture(kSmall)}};
  return kIcon;
}

}  // namespace zorplin::res
