#include "ui/inifile.h"

#include <string>

#include "ui/application.h"
#include "ui/codepage.h"
#include "ui/exception.h"
#include "ui/profile.h"

namespace ui {

namespace {

constexpr char kDle = '\x10';
// A file that starts with it is UTF-8, as the system's profile functions
// take it.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The longest start of a stored value that holds at most max bytes and splits
// neither a double-byte character nor an escape.
std::string_view CutStored(std::string_view stored, size_t max) {
  if (stored.size() <= max) return stored;
  size_t at = 0;
  while (at < stored.size()) {
    size_t n = stored[at] == kDle && at + 1 < stored.size() ? 2 : AnsiCharLength(stored.substr(at));
    if (at + n > max) break;
    at += n;
  }
  return stored.substr(0, at);
}

}  // namespace

IniFile::IniFile(std::string fileName) : IniFile(std::move(fileName), App().System()) {}

std::string EscapeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == kDle) {
      out.push_back(kDle);
      out.push_back(c == '\r' ? 'r' : c == '\n' ? 'n' : kDle);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeLineBreaks(std::string_view stored) {
  if (stored.find(kDle) == std::string_view::npos) return std::string(stored);
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size();) {
    size_t n = AnsiCharLength(stored.substr(i));
    if (n == 1 && stored[i] == kDle && i + 1 < stored.size()) {
      char e = stored[i + 1];
      if (e == 'r' || e == 'n' || e == kDle) {
        out.push_back(e == 'r' ? '\r' : e == 'n' ? '\n' : kDle);
        i += 2;
        continue;
      }
    }
    out.append(stored.substr(i, n));
    i += n;
  }
  return out;
}

std::optional<std::string> ReadProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
                                             std::string_view key) {
  std::optional<std::string> v;
  if (file.starts_with(kUtf8Bom)) {
    // The value comes as the system's functions hand it on, in its code page.
    v = profile::Find(file.substr(kUtf8Bom.size()), ansi.FromAnsi(section), ansi.FromAnsi(key),
                      profile::Encoding::Utf8);
    if (v) v = ansi.ToAnsi(*v);
  } else {
    v = profile::Find(file, section, key);
  }
  if (v && v->size() > IniFile::kMaxValueBytes) v = std::string(CutStored(*v, IniFile::kMaxValueBytes));
  return v;
}

std::string WriteProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
                               std::string_view key, std::string_view value) {
  if (file.starts_with(kUtf8Bom))
    return std::string(kUtf8Bom) + profile::Put(file.substr(kUtf8Bom.size()), ansi.FromAnsi(section),
                                                ansi.FromAnsi(key), ansi.FromAnsi(value), profile::Encoding::Utf8);
  return profile::Put(file, section, key, value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  FileContents c = system_.Files().Read(fileName_);
  if (c.state != FileState::Read) return std::string(def);
  const CodePage& ansi = system_.Ansi();
  std::optional<std::string> v = ReadProfileString(ansi, c.bytes, ansi.ToAnsi(section), ansi.ToAnsi(ident));
  if (!v) return std::string(def);
  return ansi.FromAnsi(UnescapeLineBreaks(*v));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) const {
  std::string text = ReadString(section, ident, "");
  return TryStrToInt(text).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  FileStore& files = system_.Files();
  FileContents c = files.Read(fileName_);
  // Something that is there but cannot be read is never replaced by a file
  // holding only this key.
  bool ok = c.state != FileState::Unreadable;
  if (ok) {
    const CodePage& ansi = system_.Ansi();
    ok = files.Replace(fileName_, WriteProfileString(ansi, c.bytes, ansi.ToAnsi(section), ansi.ToAnsi(ident),
                                                     ansi.ToAnsi(EscapeLineBreaks(value))));
  }
  if (!ok) throw EIniFileException(fileName_ + " に書き込めません");
}

void IniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  bool hex = false;
  if (!s.empty() && s[0] == '$') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : -1;
    if (hex && d < 0) d = c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    uint32_t bits = static_cast<uint32_t>(v);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  if (negative) {
    if (v > 2147483648ull) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  if (v > 2147483647ull) return std::nullopt;
  return static_cast<int32_t>(v);
}

int32_t StrToInt(std::string_view text) {
  std::optional<int32_t> v = TryStrToInt(text);
  if (!v) throw EConvertError("'" + std::string(text) + "' は数値ではありません");
  return *v;
}

std::string IntToStr(int32_t value) { return std::to_string(value); }

}  // namespace ui
