/*
 * Converts between UTF-8 and code page 932 by table lookup. ToAnsi and FromAnsi return pure ASCII
 * unchanged and otherwise go one character at a time through Encode and Decode. Those two return 0
 * for no mapping, which becomes '?' in ANSI output and U+FFFD in UTF-8 output.
 */
#include "platform/cp932/cp932.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace platform::cp932 {

namespace {

struct Encoding {
  char16_t ucs;
  uint16_t code;
};

#include "platform/cp932/cp932_table.inc"

constexpr unsigned kTrailFirst = 0x40, kTrailLast = 0xFC;

// Closes the gap between the two lead byte ranges to give a row of kDouble: 0x81 to 0x9F are rows
// 0 to 30, 0xE0 to 0xFC are rows 31 to 59. Other bytes give -1.
int LeadIndex(unsigned lead) {
  if (lead >= 0x81 && lead <= 0x9F) return static_cast<int>(lead - 0x81);
  if (lead >= 0xE0 && lead <= 0xFC) return static_cast<int>(lead - 0xE0 + (0x9F - 0x81 + 1));
  return -1;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code point of a well-formed UTF-8 sequence of n bytes.
char32_t CodePoint(std::string_view s, size_t n) {
  auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (n == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (n == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

// Writes at most three bytes, enough up to U+FFFF: U+3042 becomes E3 81 82.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

char32_t Cp932::Decode(unsigned code) {
  if (code < 0x80) return code;
  if (code < 0x100) return kSingle[code - 0x80];
  int lead = LeadIndex(code >> 8);
  unsigned trail = code & 0xFF;
  if (lead < 0 || code > 0xFFFF || trail < kTrailFirst || trail > kTrailLast) return 0;
  // For 0x82A0 this reads row 1, column 0x60.
  return kDouble[lead][trail - kTrailFirst];
}

unsigned Cp932::Encode(char32_t c) {
  if (c < 0x80) return static_cast<unsigned>(c);
  if (c > 0xFFFF) return 0;
  // The binary search needs kEncode sorted by ascending ucs.
  auto it = std::lower_bound(std::begin(kEncode), std::end(kEncode), c,
                             [](const Encoding& e, char32_t v) { return e.ucs < v; });
  return it != std::end(kEncode) && it->ucs == c ? it->code : 0;
}

std::string Cp932::ToAnsi(std::string_view utf8) const {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    size_t n = ui::Utf8CharLength(utf8);
    unsigned char c = static_cast<unsigned char>(utf8[0]);
    // A high byte of length 1 is malformed and must not reach CodePoint, which would take it for a
    // four-byte sequence and read beyond it.
    unsigned code = c < 0x80 ? c : n == 1 ? 0 : Encode(CodePoint(utf8, n));
    // The test on c keeps a real NUL, whose code is also 0, from turning into '?'.
    if (c >= 0x80 && code == 0) {
      out.push_back('?');
    } else {
      if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    }
    utf8.remove_prefix(n);
  }
  return out;
}

std::string Cp932::FromAnsi(std::string_view ansi) const {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string out;
  // A two-byte character usually becomes three bytes of UTF-8, hence the ratio; the string still
  // grows if that falls short.
  out.reserve(ansi.size() * 3 / 2);
  while (!ansi.empty()) {
    size_t n = ui::AnsiCharLength(ansi);
    unsigned code = static_cast<unsigned char>(ansi[0]);
    if (n == 2) code = code << 8 | static_cast<unsigned char>(ansi[1]);
    char32_t c = Decode(code);
    // A byte or pair that is no character is still one character, as the
    // system reads it.
    if (c == 0 && code != 0)
      out += "\xEF\xBF\xBD";
    else
      AppendUtf8(out, c);
    ansi.remove_prefix(n);
  }
  return out;
}

}  // namespace platform::cp932
