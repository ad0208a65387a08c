#include "ui/font.h"

#include <cstdlib>

#include "ui/application.h"
#include "ui/system.h"

namespace ui {

namespace {
// MulDiv with rounding, in 64 bits so no value of the settings file overflows.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  int64_t p = a * b;
  int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  bool negative = (p < 0) != (c < 0);
  int64_t r = negative ? -q : q;
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(r);
}
}  // namespace

void Font::SetName(std::string n) {
  // The limit counts the bytes of the name in the system's code page, where
  // most Japanese characters take two (and none more than its UTF-8 form);
  // the cut falls between characters.
  if (n.size() > kMaxNameBytes) n.resize(App().System().Ansi().Utf8PrefixForAnsiBytes(n, kMaxNameBytes).size());
  name = std::move(n);
}

int32_t Font::PixelHeight(int pixelsPerInch) const {
  int32_t h = MulDivRound(size, pixelsPerInch, 72);
  return h < 0 ? (h == INT32_MIN ? INT32_MAX : -h) : h;
}

void Font::SetHeight(int32_t height, int pixelsPerInch) { size = -MulDivRound(height, 72, pixelsPerInch); }

Font DefaultFormFont() {
  Font f;
  f.name = "ＭＳ Ｐゴシック";
  f.charset = SHIFTJIS_CHARSET;
  f.color = clWindowText;
  f.size = 9;  // height -15 at 120 pixels per inch
  return f;
}

}  // namespace ui
