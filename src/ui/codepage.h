#pragma once
// The program's texts are UTF-8 in memory; files that Windows programs share
// with it are in the system's ANSI code page, 932 (Shift-JIS with the Windows
// extensions). A CodePage converts at that boundary; the platform's System
// provides it.
#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// True for the first byte of a double-byte character.
inline bool IsAnsiLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the code page 932 character at the start of text: 2 for a lead
// byte with any byte but NUL behind it (the system pairs them even when the
// second byte is no valid trail, a line break included), else 1; 0 for empty
// text.
inline size_t AnsiCharLength(std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() >= 2 && IsAnsiLeadByte(static_cast<unsigned char>(text[0])) && text[1] != '\0') return 2;
  return 1;
}

// Length of the well-formed UTF-8 sequence at the start of s, or 1 for a
// byte that starts none (0 for empty text).
size_t Utf8CharLength(std::string_view s);

class CodePage {
 public:
  virtual ~CodePage() = default;
  // UTF-8 to code page 932. A character the code page has no place for, and
  // every byte of a malformed sequence, becomes one "?", so each character
  // becomes exactly one character.
  virtual std::string ToAnsi(std::string_view utf8) const = 0;
  // Code page 932 to UTF-8. A byte, or a pair of bytes (see AnsiCharLength),
  // that is no character of the code page becomes one U+FFFD.
  virtual std::string FromAnsi(std::string_view ansi) const = 0;

  // The longest start of utf8 whose code page 932 form holds at most maxBytes
  // bytes, cut between two characters.
  std::string_view Utf8PrefixForAnsiBytes(std::string_view utf8, size_t maxBytes) const;
};

}  // namespace ui
