// Code page 932 through glibc's iconv ("CP932": Shift-JIS with the NEC and
// IBM extensions, 0x5C and 0x7E as the ASCII backslash and tilde, as Windows
// has them).
#include <iconv.h>

#include <cerrno>

#include "platform/posix/posix.h"

namespace platform::posix {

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

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

struct Cp932::Converters {
  Converter to{"CP932", "UTF-8"};
  Converter from{"UTF-8", "CP932"};
};

Cp932::Cp932() : c_(std::make_unique<Converters>()) {}
Cp932::~Cp932() = default;

std::string Cp932::ToAnsi(std::string_view utf8) const {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  // Character by character, so one that does not convert costs only itself.
  while (!utf8.empty()) {
    size_t n = ui::Utf8CharLength(utf8);
    unsigned char c = static_cast<unsigned char>(utf8[0]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (n == 1 || !c_->to.Convert(utf8.substr(0, n), out)) {
      out.push_back('?');
    }
    utf8.remove_prefix(n);
  }
  return out;
}

std::string Cp932::FromAnsi(std::string_view ansi) const {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size() * 3 / 2);
  while (!ansi.empty()) {
    size_t n = ui::AnsiCharLength(ansi);
    unsigned char c = static_cast<unsigned char>(ansi[0]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (!c_->from.Convert(ansi.substr(0, n), out)) {
      // A pair that is no character is still one character, as the system
      // reads it.
      out += "\xEF\xBF\xBD";
    }
    ansi.remove_prefix(n);
  }
  return out;
}

}  // namespace platform::posix
