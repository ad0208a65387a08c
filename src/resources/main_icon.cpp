#include "resources/main_icon.h"

#include <algorithm>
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

namespace {

ui::IconImage Blocks(const ui::IconImage& image, int size) {
  int factor = size / image.width;
  ui::IconImage out{size, size, {}};
  out.argb.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      out.argb.push_back(image.argb[static_cast<size_t>(y / factor) * static_cast<size_t>(image.width) +
                                    static_cast<size_t>(x / factor)]);
  return out;
}

// Each pixel of the result spans n / size source pixels a side; the colours
// are weighted by coverage and alpha, so transparent pixels add no colour.
ui::IconImage Averaged(const ui::IconImage& image, int size) {
  const int64_t n = image.width;
  ui::IconImage out{size, size, {}};
  for (int64_t y = 0; y < size; ++y) {
    for (int64_t x = 0; x < size; ++x) {
      // The pixel's span in units of 1 / size of a source pixel: [x * n, (x + 1) * n).
      int64_t sum[4] = {0, 0, 0, 0};
      for (int64_t sy = y * n / size; sy * size < (y + 1) * n; ++sy) {
        int64_t h = std::min((sy + 1) * size, (y + 1) * n) - std::max(sy * size, y * n);
        for (int64_t sx = x * n / size; sx * size < (x + 1) * n; ++sx) {
          int64_t w = std::min((sx + 1) * size, (x + 1) * n) - std::max(sx * size, x * n);
          uint32_t p = image.argb[static_cast<size_t>(sy * n + sx)];
          int64_t a = (p >> 24) * w * h;
          sum[0] += a;
          for (int c = 1; c < 4; ++c) sum[c] += static_cast<int64_t>(p >> (24 - 8 * c) & 0xFF) * a;
        }
      }
      const int64_t area = n * n;
      uint32_t pixel = static_cast<uint32_t>((sum[0] + area / 2) / area) << 24;
      for (int c = 1; c < 4 && sum[0] > 0; ++c)
        pixel |= static_cast<uint32_t>((sum[c] + sum[0] / 2) / sum[0]) << (24 - 8 * c);
      out.argb.push_back(pixel);
    }
  }
  return out;
}

}  // namespace

ui::IconImage MainIconAt(int size) {
  const ui::IconImage* fitting = nullptr;
  const ui::IconImage* largest = nullptr;
  for (const ui::IconImage& image : MainIcon().images) {
    if (size % image.width == 0 && (fitting == nullptr || image.width > fitting->width)) fitting = &image;
    if (largest == nullptr || image.width > largest->width) largest = &image;
  }
  return fitting != nullptr ? Blocks(*fitting, size) : Averaged(*largest, size);
}

}  // namespace zorplin::res
