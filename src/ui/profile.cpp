#include "ui/profile.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "ui/codepage.h"

namespace ui::profile {

namespace {

// The blanks that the profile functions remove around names and values.
bool IsBlank(char c) { return (c >= '\t' && c <= '\r') || c == ' ' || c == '\x1a'; }

// UTF-8 needs no pairing: none of its bytes past ASCII is ever taken for a
// delimiter or a blank.
size_t CharLength(std::string_view s, Encoding e) {
  return e == Encoding::Ansi ? AnsiCharLength(s) : s.empty() ? 0 : 1;
}

// Where the last character of s begins (0 for an empty s): a byte that ends
// s may be the second of a pair.
size_t LastCharAt(std::string_view s, Encoding e) {
  size_t last = 0;
  for (size_t i = 0; i < s.size(); i += CharLength(s.substr(i), e)) last = i;
  return last;
}

struct Range {
  size_t begin = 0, end = 0;
  std::string_view In(std::string_view s) const { return s.substr(begin, end - begin); }
  bool Empty() const { return begin == end; }
};

// Blanks removed at both ends, walking whole characters so that the second
// byte of a double-byte character is never taken for a blank.
Range Trim(std::string_view s, Range r, Encoding e) {
  size_t first = r.end, last = r.begin;
  for (size_t i = r.begin; i < r.end;) {
    size_t n = CharLength(s.substr(i, r.end - i), e);
    if (n == 2 || !IsBlank(s[i])) {
      if (first == r.end) first = i;
      last = i + n;
    }
    i += n;
  }
  if (first == r.end) return {r.end, r.end};
  return {first, last};
}

// A name or value ends at a NUL, as the C strings of the system do.
std::string_view CString(std::string_view s) {
  size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of ASCII letters; double-byte characters compare
// exactly, so their second bytes never fold.
bool SameName(std::string_view a, std::string_view b, Encoding e) {
  a = CString(a);
  b = CString(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    size_t n = CharLength(a.substr(i), e);
    if (CharLength(b.substr(i), e) != n) return false;
    if (n == 2 ? a.substr(i, 2) != b.substr(i, 2) : AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    i += n;
  }
  return true;
}

enum class Kind { Blank, Section, Key };

struct Line {
  size_t begin = 0;  // first byte
  size_t end = 0;    // first byte of the line break (or the file's end)
  size_t next = 0;   // first byte of the next line
  Kind kind = Kind::Blank;
  size_t first = 0;  // first byte that is no blank
};

// A section line is "[" up to the last "]"; what follows that is ignored.
size_t SectionClose(std::string_view s, const Line& l, Encoding e) {
  size_t close = std::string_view::npos;
  for (size_t i = l.first; i < l.end;) {
    size_t n = CharLength(s.substr(i, l.end - i), e);
    if (n == 1 && s[i] == ']') close = i;
    i += n;
  }
  return close;
}

Range SectionName(std::string_view s, const Line& l, Encoding e) {
  return Trim(s, {l.first + 1, SectionClose(s, l, e)}, e);
}

// Every other line is a key: up to the first "=", or the whole line.
struct KeyLine {
  Range name;
  bool hasValue = false;
  size_t valueBegin = 0;
};

KeyLine KeyOf(std::string_view s, const Line& l, Encoding e) {
  for (size_t i = l.first; i < l.end;) {
    size_t n = CharLength(s.substr(i, l.end - i), e);
    if (n == 1 && s[i] == '=') return {Trim(s, {l.first, i}, e), true, i + 1};
    i += n;
  }
  return {Trim(s, {l.first, l.end}, e), false, l.end};
}

Line Classify(std::string_view s, size_t begin, size_t end, Encoding e) {
  Line l{begin, end, end, Kind::Blank, end};
  for (size_t i = begin; i < end;) {
    size_t n = CharLength(s.substr(i, end - i), e);
    if (n == 2 || !IsBlank(s[i])) {
      l.first = i;
      break;
    }
    i += n;
  }
  if (l.first == end) return l;
  l.kind = s[l.first] == '[' && SectionClose(s, l, e) != std::string_view::npos ? Kind::Section : Kind::Key;
  return l;
}

// The end of the line that starts at i: its first CR or LF that is not the
// second byte of a pair. Settings files can be large, and a read or write
// walks the whole file, so plain text is skipped eight bytes at a time.
size_t LineEnd(std::string_view s, size_t i, Encoding e) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto anyZero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const char* p = s.data();
  const size_t n = s.size();
  while (i < n) {
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      uint64_t breaks = anyZero(w ^ (kOnes * '\n')) | anyZero(w ^ (kOnes * '\r'));
      // Without a byte past ASCII no pair can hide a line break, and the
      // lowest flagged byte is the first line break (bytes load little end
      // first; elsewhere the walk below finds it).
      if (e == Encoding::Utf8 || (w & kHighs) == 0) {
        if (breaks == 0) {
          i += 8;
          continue;
        }
        if constexpr (std::endian::native == std::endian::little)
          return i + static_cast<size_t>(std::countr_zero(breaks)) / 8;
      }
      break;
    }
    if (i >= n) break;
    if (p[i] == '\n' || p[i] == '\r') return i;
    i += CharLength(s.substr(i), e);
  }
  return n;
}

// Lines end at CR LF, LF or CR; a line break never splits a double-byte
// character. f is given each line in turn until it returns false.
template <class F>
void ForEachLine(std::string_view s, Encoding e, F&& f) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t end = LineEnd(s, begin, e);
    size_t next = end == s.size() ? end : end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
    Line l = Classify(s, begin, end, e);
    l.next = next;
    if (!f(l)) return;
    begin = next;
  }
}

std::string_view Name(std::string_view query, Encoding e) {
  Range r = Trim(query, {0, query.size()}, e);
  return r.In(query);
}

struct Place {
  std::optional<Line> section;  // the section line
  std::optional<Line> key;      // the key line
  std::optional<Line> last;     // last line of the section that is not blank
  std::optional<Line> final;    // the last line walked (the file's, when there is no section)
};

// Only the first section of a name counts: keys in a later one of the same
// name are never found, and new keys go to the first. The names come
// trimmed. The walk ends with the section, or at the key for a read.
Place Locate(std::string_view s, std::string_view section, std::string_view key, Encoding e, bool toKeyOnly) {
  Place p;
  const bool named = !CString(section).empty();
  ForEachLine(s, e, [&](const Line& l) {
    p.final = l;
    if (!p.section) {
      if (named && l.kind == Kind::Section && SameName(SectionName(s, l, e).In(s), section, e)) p.section = p.last = l;
      return true;
    }
    if (l.kind == Kind::Section) return false;
    if (l.kind == Kind::Blank) return true;
    p.last = l;
    if (!p.key && SameName(KeyOf(s, l, e).name.In(s), key, e)) {
      p.key = l;
      return !toKeyOnly;
    }
    return true;
  });
  return p;
}

std::string_view LineEnding(std::string_view s, Encoding e) {
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLength(s.substr(i), e);
    if (n == 1 && s[i] == '\n') return "\n";
    if (n == 1 && s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? "\r\n" : "\r";
    i += n;
  }
  return "\r\n";
}

// Ends a last line that has no line break. A lone lead byte at its end would
// take the line break for its second byte; a NUL, which never pairs and ends
// the line's text as far as every read goes, keeps them apart.
void EndLastLine(std::string& out, std::string_view file, const Line& l, std::string_view eol, Encoding e) {
  std::string_view text = file.substr(l.begin, l.end - l.begin);
  size_t last = text.size();
  for (size_t i = 0; i < text.size(); i += CharLength(text.substr(i), e)) last = i;
  if (e == Encoding::Ansi && last + 1 == text.size() && IsAnsiLeadByte(static_cast<unsigned char>(text[last])))
    out.push_back('\0');
  out.append(eol);
}

// A value that ends in a lone lead byte (bytes kept as the file held them)
// is closed by a NUL, so that it cannot take the line break for its pair.
void AppendValue(std::string& out, std::string_view value, Encoding e) {
  out.append(value);
  size_t last = value.size();
  for (size_t i = 0; i < value.size(); i += CharLength(value.substr(i), e)) last = i;
  if (e == Encoding::Ansi && last + 1 == value.size() && IsAnsiLeadByte(static_cast<unsigned char>(value[last])))
    out.push_back('\0');
}

}  // namespace

namespace {

// The value a read gives for the key line l; nullopt for a line without "=".
std::optional<std::string> ValueOf(std::string_view file, const Line& l, Encoding e) {
  KeyLine k = KeyOf(file, l, e);
  if (!k.hasValue) return std::nullopt;
  std::string_view v = CString(Trim(file, {k.valueBegin, l.end}, e).In(file));
  if (v.size() > 1 && (v.front() == '"' || v.front() == '\'')) {
    // The closing quote must be a character of its own, not a second byte.
    if (LastCharAt(v, e) == v.size() - 1 && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

}  // namespace

std::optional<std::string> Find(std::string_view file, std::string_view section, std::string_view key, Encoding e) {
  Place p = Locate(file, Name(section, e), Name(key, e), e, true);
  if (!p.key) return std::nullopt;
  return ValueOf(file, *p.key, e);
}

namespace {

// Names as SameName compares them, for the maps of an index: they point into
// the file.
struct NameHash {
  Encoding e;
  // FNV-1a over the bytes up to the NUL, the ASCII letters of single-byte
  // characters in lower case: names that SameName takes for one hash alike.
  size_t operator()(std::string_view name) const {
    name = CString(name);
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < name.size();) {
      size_t n = CharLength(name.substr(i), e);
      for (size_t k = 0; k < n && i + k < name.size(); ++k) {
        char c = n == 1 ? AsciiLower(name[i]) : name[i + k];
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      }
      i += n;
    }
    return static_cast<size_t>(h);
  }
};
struct NameEqual {
  Encoding e;
  bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b, e); }
};

}  // namespace

struct Index::Places {
  struct Section {
    size_t begin = 0, end = 0;
    // Each key's first line, once the section has been walked for them.
    std::optional<std::unordered_map<std::string_view, std::pair<size_t, size_t>, NameHash, NameEqual>> keys;
  };
  std::string_view file;
  Encoding e;
  std::unordered_map<std::string_view, Section, NameHash, NameEqual> sections;
};

Index::Index(std::string_view file, Encoding e)
    : places_(new Places{file, e, decltype(Places::sections)(0, NameHash{e}, NameEqual{e})}) {
  Places::Section* open = nullptr;
  ForEachLine(file, e, [&](const Line& l) {
    if (l.kind != Kind::Section) return true;
    if (open != nullptr) open->end = l.begin;
    open = nullptr;
    std::string_view name = CString(SectionName(file, l, e).In(file));
    // Only the first section of a name counts, and none without a name.
    if (name.empty()) return true;
    auto [it, first] = places_->sections.try_emplace(name, Places::Section{l.begin, file.size(), std::nullopt});
    if (first) open = &it->second;
    return true;
  });
}

Index::~Index() = default;

std::optional<std::string> Index::Find(std::string_view section, std::string_view key) const {
  const Encoding e = places_->e;
  const std::string_view file = places_->file;
  auto it = places_->sections.find(CString(Name(section, e)));
  if (it == places_->sections.end()) return std::nullopt;
  Places::Section& s = it->second;
  if (!s.keys) {
    s.keys.emplace(0, NameHash{e}, NameEqual{e});
    std::string_view part = file.substr(s.begin, s.end - s.begin);
    ForEachLine(part, e, [&](const Line& l) {
      if (l.kind == Kind::Key) s.keys->try_emplace(CString(KeyOf(part, l, e).name.In(part)), l.begin, l.end);
      return true;
    });
  }
  auto k = s.keys->find(CString(Name(key, e)));
  if (k == s.keys->end()) return std::nullopt;
  std::string_view part = file.substr(s.begin, s.end - s.begin);
  Line l = Classify(part, k->second.first, k->second.second, e);
  return ValueOf(part, l, e);
}

void PutInPlace(std::string& file, std::string_view section, std::string_view key, std::string_view value, Encoding e) {
  PutInPlace(
      file, section, key, [&](const std::optional<std::string>&) { return std::optional<std::string>(value); }, e);
}

std::string Quoted(std::string_view value, Encoding e) {
  value = CString(value);
  if (value.empty()) return std::string();
  bool lastAlone = LastCharAt(value, e) == value.size() - 1;
  bool quoted =
      value.size() > 1 && (value.front() == '"' || value.front() == '\'') && lastAlone && value.back() == value.front();
  if (!IsBlank(value.front()) && !(lastAlone && IsBlank(value.back())) && !quoted) return std::string(value);
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('"');
  out.append(value);
  out.push_back('"');
  return out;
}

void PutInPlace(std::string& file, std::string_view section, std::string_view key,
                const std::function<std::optional<std::string>(const std::optional<std::string>& current)>& choose,
                Encoding e) {
  section = Name(section, e);
  key = Name(key, e);
  const std::string_view text = file;
  Place p = Locate(text, section, key, e, false);
  const std::optional<std::string> chosen = choose(p.key ? ValueOf(text, *p.key, e) : std::nullopt);
  if (!chosen && p.key) return;
  std::string_view value = chosen ? std::string_view(*chosen) : std::string_view();
  // A value never carries a line into the file; a line break that is the
  // second byte of a pair is no line break.
  for (size_t i = 0; i < value.size(); i += CharLength(value.substr(i), e)) {
    if (CharLength(value.substr(i), e) == 1 && (value[i] == '\r' || value[i] == '\n' || value[i] == '\0')) {
      value = value.substr(0, i);
      break;
    }
  }
  // The system drops the blanks at the start of a value it writes.
  value = value.substr(Trim(value, {0, value.size()}, e).begin);
  std::string_view eol = LineEnding(text, e);
  // One edit: the bytes from `at` to `to` become `put`; the rest of the file
  // stays where it is in memory, however large it is.
  std::string put;
  size_t at = 0, to = 0;
  if (p.key) {
    const Line& l = *p.key;
    at = l.begin;
    to = l.end;
    // A line whose last character is a lead byte paired with a CR or LF shows
    // that byte as its line break: it stays one, so the line keeps its end.
    const size_t lastChar = l.begin + LastCharAt(text.substr(l.begin, l.end - l.begin), e);
    if (l.end - lastChar == 2 && (text[l.end - 1] == '\r' || text[l.end - 1] == '\n')) to = l.end - 1;
    // The key keeps the spelling it has in the file, as far as a read sees
    // it: what follows a NUL in the name is no part of it, and a lone lead
    // byte at its end would take the "=" for its pair.
    std::string_view spelt = CString(KeyOf(text, l, e).name.In(text));
    if (!spelt.empty() && e == Encoding::Ansi && LastCharAt(spelt, e) + 1 == spelt.size() &&
        IsAnsiLeadByte(static_cast<unsigned char>(spelt.back())))
      spelt = key;
    put.append(spelt);
    put.push_back('=');
    AppendValue(put, value, e);
  } else if (p.section) {
    const Line& l = *p.last;
    at = to = l.next;
    if (l.next == l.end) EndLastLine(put, text, l, eol, e);
    put.append(key);
    put.push_back('=');
    AppendValue(put, value, e);
    // A CR before the LF of a blank line that follows would make one line
    // end of the two, and the blank line would be gone.
    put.append(eol == "\r" && at < text.size() && text[at] == '\n' ? "\r\n" : eol);
  } else {
    at = to = text.size();
    if (p.final && p.final->next == p.final->end) EndLastLine(put, text, *p.final, eol, e);
    put.push_back('[');
    put.append(section);
    put.push_back(']');
    put.append(eol);
    put.append(key);
    put.push_back('=');
    AppendValue(put, value, e);
    put.append(eol);
  }
  file.replace(at, to - at, put);
}

}  // namespace ui::profile
