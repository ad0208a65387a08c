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

namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  auto unit = [&](size_t i) {
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    return bigEndian ? b(i) << 8 | b(i + 1) : b(i + 1) << 8 | b(i);
  };
  std::string out;
  out.reserve(bytes.size());
  size_t n = bytes.size() / 2 * 2;
  for (size_t i = 0; i < n; i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 2 < n) {
      uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u);  // a lone surrogate too, in its three-byte form
  }
  return out;
}

// The inverse of FromUtf16; nullopt for bytes that are no such text.
std::optional<std::string> ToUtf16(std::string_view s, bool bigEndian) {
  std::string out;
  out.reserve(s.size() * 2);
  auto put = [&](uint32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  };
  for (size_t i = 0; i < s.size();) {
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(s[k])); };
    uint32_t c = b(i);
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return std::nullopt;
    if (n > 1) {
      c &= 0x7F >> n;
      for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (b(i + k) & 0x3F);
      }
      if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF))) return std::nullopt;
    }
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += n;
  }
  return out;
}

profile::Encoding EncodingOf(const ProfileText& t) {
  return t.form == ProfileText::Form::Ansi ? profile::Encoding::Ansi : profile::Encoding::Utf8;
}

// A name or value in code page 932 as the text holds it.
std::string InText(const CodePage& ansi, const ProfileText& t, std::string_view text) {
  return t.form == ProfileText::Form::Ansi ? std::string(text) : ansi.FromAnsi(text);
}

// The stored value of a key in the text's own encoding; index, when given,
// is the text's.
std::optional<std::string> FindStored(const CodePage& ansi, const ProfileText& t, std::string_view section,
                                      std::string_view key, const profile::Index* index = nullptr) {
  std::string s = InText(ansi, t, section), k = InText(ansi, t, key);
  return index != nullptr ? index->Find(s, k) : profile::Find(t.body, s, k, EncodingOf(t));
}

// A stored value as a read hands it on: in code page 932 and at most
// kMaxValueBytes long.
std::string AsRead(const CodePage& ansi, const ProfileText& t, const std::string& stored) {
  std::string v = t.form == ProfileText::Form::Ansi ? stored : ansi.ToAnsi(stored);
  if (v.size() > IniFile::kMaxValueBytes) v = std::string(CutStored(v, IniFile::kMaxValueBytes));
  return v;
}

}  // namespace

ProfileText ProfileText::Of(std::string_view file) {
  // UTF-32, which the profile functions do not know: whatever they would make
  // of it, a write would mix another encoding into it.
  for (std::string_view bom : {std::string_view("\xFF\xFE\0\0", 4), std::string_view("\0\0\xFE\xFF", 4)})
    if (file.starts_with(bom))
      return {bom[0] == '\0' ? Form::Ansi : Form::Utf16Le,
              bom[0] == '\0' ? std::string(file) : FromUtf16(file.substr(2), false), false};
  if (file.starts_with(kUtf8Bom)) return {Form::Utf8, std::string(file.substr(kUtf8Bom.size()))};
  for (bool big : {false, true}) {
    if (!file.starts_with(big ? kUtf16BeBom : kUtf16LeBom)) continue;
    std::string_view units = file.substr(2);
    return {big ? Form::Utf16Be : Form::Utf16Le, FromUtf16(units, big), units.size() % 2 == 0};
  }
  return {Form::Ansi, std::string(file)};
}

std::optional<std::string> ProfileText::Bytes() const {
  if (!keepable) return std::nullopt;
  switch (form) {
    case Form::Ansi: return body;
    case Form::Utf8: return std::string(kUtf8Bom) + body;
    case Form::Utf16Le:
    case Form::Utf16Be: {
      bool big = form == Form::Utf16Be;
      std::optional<std::string> units = ToUtf16(body, big);
      if (!units) return std::nullopt;
      return std::string(big ? kUtf16BeBom : kUtf16LeBom) + *units;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReadProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
                                             std::string_view key) {
  ProfileText t = ProfileText::Of(file);
  std::optional<std::string> stored = FindStored(ansi, t, section, key);
  if (!stored) return std::nullopt;
  return AsRead(ansi, t, *stored);
}

std::optional<std::string> WriteProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
                                              std::string_view key, std::string_view value) {
  ProfileText t = ProfileText::Of(file);
  if (!t.keepable) return std::nullopt;
  profile::PutInPlace(t.body, InText(ansi, t, section), InText(ansi, t, key), InText(ansi, t, value), EncodingOf(t));
  return t.Bytes();
}

namespace {

// What a read can take keys from and a write can change: a file read whole,
// or none. Anything else at the path (unreadable, too large) is left alone.
bool Held(FileState s) { return s == FileState::Read || s == FileState::Absent; }

}  // namespace

// The file as an update holds it.
struct IniFile::Update {
  FileState state = FileState::Absent;
  ProfileText text;
  bool failed = false;                    // a write could not be made
  std::unique_ptr<profile::Index> index;  // of a text loaded for reads alone
};

IniFile::IniFile(std::string fileName) : IniFile(std::move(fileName), App().System()) {}
IniFile::IniFile(std::string fileName, System& system) : fileName_(std::move(fileName)), system_(system) {}
IniFile::~IniFile() = default;

std::string IniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  Update read;
  if (!update_) {
    FileContents c = system_.Files().Read(fileName_);
    read = {c.state, ProfileText::Of(c.bytes), false, nullptr};
  }
  const Update& u = update_ ? *update_ : read;
  if (!Held(u.state)) return std::string(def);
  const CodePage& ansi = system_.Ansi();
  std::optional<std::string> stored = FindStored(ansi, u.text, ansi.ToAnsi(section), ansi.ToAnsi(ident), u.index.get());
  if (!stored) return std::string(def);
  return ansi.FromAnsi(UnescapeLineBreaks(AsRead(ansi, u.text, *stored)));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) const {
  std::string text = ReadString(section, ident, "");
  return TryStrToInt(text).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool IniFile::Apply(Update& u, std::string_view section, std::string_view ident, std::string_view value) const {
  // Something that is there but cannot be read is never replaced by a file
  // holding only this key, nor a file by one in another encoding.
  if (!Held(u.state) || !u.text.keepable) return false;
  u.index.reset();  // the text changes under it
  const CodePage& ansi = system_.Ansi();
  ProfileText& t = u.text;
  std::string s = InText(ansi, t, ansi.ToAnsi(section)), k = InText(ansi, t, ansi.ToAnsi(ident));
  profile::PutInPlace(
      t.body, s, k,
      [&](const std::optional<std::string>& stored) -> std::optional<std::string> {
        // A value read and not changed keeps its line as the file has it:
        // quotes, blanks, bytes that are no characters and read as U+FFFD,
        // characters the code page lacks.
        if (stored) {
          std::string asAnsi = t.form == ProfileText::Form::Ansi ? *stored : ansi.ToAnsi(*stored);
          if (asAnsi.size() <= kMaxValueBytes && ansi.FromAnsi(UnescapeLineBreaks(asAnsi)) == value)
            return std::nullopt;
        }
        return profile::Quoted(InText(ansi, t, ansi.ToAnsi(EscapeLineBreaks(value))), EncodingOf(t));
      },
      EncodingOf(t));
  u.state = FileState::Read;
  return true;
}

void IniFile::Replace(const Update& u) {
  std::optional<std::string> bytes = u.text.Bytes();
  if (!bytes || !system_.Files().Replace(fileName_, *bytes)) throw EIniFileException(fileName_ + " に書き込めません");
}

void IniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  if (update_) {
    if (!Apply(*update_, section, ident, value)) update_->failed = true;
    return;
  }
  FileContents c = system_.Files().Read(fileName_);
  Update u{c.state, ProfileText::Of(c.bytes), false, nullptr};
  if (!Apply(u, section, ident, value)) throw EIniFileException(fileName_ + " に書き込めません");
  Replace(u);
}

void IniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void IniFile::BeginUpdate() {
  FileContents c = system_.Files().Read(fileName_);
  update_ = std::make_unique<Update>(Update{c.state, ProfileText::Of(c.bytes), false, nullptr});
}

FileState IniFile::Load() {
  BeginUpdate();
  update_->index = std::make_unique<profile::Index>(update_->text.body, EncodingOf(update_->text));
  return update_->state;
}

void IniFile::UpdateFile() {
  std::unique_ptr<Update> u = std::move(update_);
  if (!u) return;
  if (u->failed || !Held(u->state)) throw EIniFileException(fileName_ + " に書き込めません");
  Replace(*u);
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
