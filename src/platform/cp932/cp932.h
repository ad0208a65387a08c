#pragma once
// Code page 932 (Shift-JIS with the NEC and IBM extensions and the user-defined
// area, 0x5C and 0x7E as the ASCII backslash and tilde) from one table, the same
// in every build, so a settings file reads the same on Linux and on Windows.
// The table is glibc's iconv "CP932", made by scripts/cp932_table.py.
#include <string>
#include <string_view>

#include "ui/codepage.h"

namespace platform::cp932 {

class Cp932 : public ui::CodePage {
 public:
  std::string ToAnsi(std::string_view utf8) const override;
  std::string FromAnsi(std::string_view ansi) const override;

  // The character a code (one byte, or lead << 8 | trail) stands for; 0 for
  // none. For the tests that hold the table against another system's.
  static char32_t Decode(unsigned code);
  // The code of a character (as above); 0 if the code page has none.
  static unsigned Encode(char32_t c);
};

}  // namespace platform::cp932
