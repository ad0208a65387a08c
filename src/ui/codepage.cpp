#include "ui/codepage.h"

namespace ui {

size_t Utf8CharLength(std::string_view s) {
  if (s.empty()) return 0;
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  size_t n = c < 0x80                   ? 1
             : (c >= 0xC2 && c <= 0xDF) ? 2
             : (c >= 0xE0 && c <= 0xEF) ? 3
             : (c >= 0xF0 && c <= 0xF4) ? 4
                                        : 0;
  if (n <= 1 || s.size() < n) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((b(i) & 0xC0) != 0x80) return 1;
  // Overlong forms, surrogates and code points past U+10FFFF.
  if (c == 0xE0 && b(1) < 0xA0) return 1;
  if (c == 0xED && b(1) > 0x9F) return 1;
  if (c == 0xF0 && b(1) < 0x90) return 1;
  if (c == 0xF4 && b(1) > 0x8F) return 1;
  return n;
}

std::string_view CodePage::Utf8PrefixForAnsiBytes(std::string_view utf8, size_t maxBytes) const {
  size_t at = 0, bytes = 0;
  while (at < utf8.size()) {
    size_t n = Utf8CharLength(utf8.substr(at));
    size_t width = ToAnsi(utf8.substr(at, n)).size();
    if (bytes + width > maxBytes) break;
    bytes += width;
    at += n;
  }
  return utf8.substr(0, at);
}

}  // namespace ui
