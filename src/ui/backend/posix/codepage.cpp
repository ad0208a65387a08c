// Code page 932 through glibc's iconv ("CP932": Shift-JIS with the NEC and
// IBM extensions, 0x5C and 0x7E as the ASCII backslash and tilde, as Windows
// has them).
#include "ui/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace ui {

namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts one whole character (or a run of them); false if iconv refused.
  bool Convert(std::string_view in, std::string& out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[64];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    size_t before = out.size();
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1) && errno != E2BIG) {
        out.resize(before);
        return false;
      }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}

Converter& FromCp932() {
  static Converter c("UTF-8", "CP932");
  return c;
}

// Length of the well-formed UTF-8 sequence at the start of s, or 1 for a
// byte that starts none.
size_t Utf8Length(std::string_view s) {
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

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  // Character by character, so one that does not convert costs only itself.
  while (!utf8.empty()) {
    size_t n = Utf8Length(utf8);
    unsigned char c = static_cast<unsigned char>(utf8[0]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (n == 1 || !ToCp932().Convert(utf8.substr(0, n), out)) {
      out.push_back('?');
    }
    utf8.remove_prefix(n);
  }
  return out;
}

std::string FromAnsi(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size() * 3 / 2);
  while (!ansi.empty()) {
    size_t n = AnsiCharLength(ansi);
    unsigned char c = static_cast<unsigned char>(ansi[0]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (!FromCp932().Convert(ansi.substr(0, n), out)) {
      // A pair that is no character is still one character, as the system
      // reads it.
      out += "\xEF\xBF\xBD";
    }
    ansi.remove_prefix(n);
  }
  return out;
}

std::string_view Utf8PrefixForAnsiBytes(std::string_view utf8, size_t maxBytes) {
  size_t at = 0, bytes = 0;
  while (at < utf8.size()) {
    size_t n = Utf8Length(utf8.substr(at));
    size_t width = ToAnsi(utf8.substr(at, n)).size();
    if (bytes + width > maxBytes) break;
    bytes += width;
    at += n;
  }
  return utf8.substr(0, at);
}

}  // namespace ui
