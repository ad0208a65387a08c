#include "ui/profile.h"

#include <vector>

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

// Lines end at CR LF, LF or CR; a line break never splits a double-byte
// character.
std::vector<Line> Lines(std::string_view s, Encoding e) {
  std::vector<Line> lines;
  size_t begin = 0, i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\n' || c == '\r') {
      size_t next = i + (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1);
      lines.push_back(Classify(s, begin, i, e));
      lines.back().next = next;
      begin = i = next;
      continue;
    }
    i += CharLength(s.substr(i), e);
  }
  if (begin < s.size()) {
    lines.push_back(Classify(s, begin, s.size(), e));
    lines.back().next = s.size();
  }
  return lines;
}

std::string_view Name(std::string_view query, Encoding e) {
  Range r = Trim(query, {0, query.size()}, e);
  return r.In(query);
}

struct Place {
  size_t section = std::string_view::npos;  // index of the section line
  size_t key = std::string_view::npos;      // index of the key line
  size_t last = std::string_view::npos;     // last line of the section that is not blank
};

// Only the first section of a name counts: keys in a later one of the same
// name are never found, and new keys go to the first. The names come trimmed.
Place Locate(std::string_view s, const std::vector<Line>& lines, std::string_view section, std::string_view key,
             Encoding e) {
  Place p;
  if (CString(section).empty()) return p;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::Section && SameName(SectionName(s, lines[i], e).In(s), section, e)) {
      p.section = p.last = i;
      break;
    }
  }
  if (p.section == std::string_view::npos) return p;
  for (size_t i = p.section + 1; i < lines.size() && lines[i].kind != Kind::Section; ++i) {
    if (lines[i].kind == Kind::Blank) continue;
    p.last = i;
    if (p.key == std::string_view::npos && SameName(KeyOf(s, lines[i], e).name.In(s), key, e)) p.key = i;
  }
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

std::optional<std::string> Find(std::string_view file, std::string_view section, std::string_view key, Encoding e) {
  std::vector<Line> lines = Lines(file, e);
  Place p = Locate(file, lines, Name(section, e), Name(key, e), e);
  if (p.key == std::string_view::npos) return std::nullopt;
  KeyLine k = KeyOf(file, lines[p.key], e);
  if (!k.hasValue) return std::nullopt;
  std::string_view v = CString(Trim(file, {k.valueBegin, lines[p.key].end}, e).In(file));
  if (v.size() > 1 && (v.front() == '"' || v.front() == '\'')) {
    // The closing quote must be a character of its own, not a second byte.
    size_t lastChar = 0;
    for (size_t i = 0; i < v.size(); i += CharLength(v.substr(i), e)) lastChar = i;
    if (lastChar == v.size() - 1 && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

std::string Put(std::string_view file, std::string_view section, std::string_view key, std::string_view value,
                Encoding e) {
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
  section = Name(section, e);
  key = Name(key, e);

  std::vector<Line> lines = Lines(file, e);
  Place p = Locate(file, lines, section, key, e);
  std::string_view eol = LineEnding(file, e);
  std::string out;
  out.reserve(file.size() + section.size() + key.size() + value.size() + 8);

  if (p.key != std::string_view::npos) {
    const Line& l = lines[p.key];
    // The key keeps the spelling it has in the file.
    out.append(file.substr(0, l.begin));
    out.append(KeyOf(file, l, e).name.In(file));
    out.push_back('=');
    AppendValue(out, value, e);
    out.append(file.substr(l.end));
    return out;
  }
  if (p.section != std::string_view::npos) {
    const Line& l = lines[p.last];
    out.append(file.substr(0, l.next));
    if (l.next == l.end) EndLastLine(out, file, l, eol, e);
    out.append(key);
    out.push_back('=');
    AppendValue(out, value, e);
    out.append(eol);
    out.append(file.substr(l.next));
    return out;
  }
  out.append(file);
  if (!lines.empty() && lines.back().next == lines.back().end) EndLastLine(out, file, lines.back(), eol, e);
  out.push_back('[');
  out.append(section);
  out.push_back(']');
  out.append(eol);
  out.append(key);
  out.push_back('=');
  AppendValue(out, value, e);
  out.append(eol);
  return out;
}

}  // namespace ui::profile
