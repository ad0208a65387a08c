#pragma once
// The INI-file class: every read and every write is one key, straight to the
// file, with nothing kept in between. Texts are UTF-8 here and code page 932
// in the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/system.h"

namespace ui {

class IniFile {
 public:
  // Touches nothing on the disk. The file is the system's (the application's
  // unless another is given).
  explicit IniFile(std::string fileName);
  IniFile(std::string fileName, System& system) : fileName_(std::move(fileName)), system_(system) {}

  const std::string& FileName() const { return fileName_; }

  // At most kMaxValueBytes bytes of the stored text (in the file's code page,
  // never half a character); def when the key is absent.
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  // The number syntax of StrToInt; def when absent, empty or no number.
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) const;
  // Non-zero is true.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;

  // Each raises EIniFileException when the file cannot be written.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  static constexpr size_t kMaxValueBytes = 2047;

 private:
  std::string fileName_;
  System& system_;
};

// What the system's profile functions read and write, on a file's bytes,
// with names and values in code page 932. A read gives at most
// IniFile::kMaxValueBytes bytes and nullopt for an absent key. A file that
// starts with the UTF-8 byte order mark is read and written as UTF-8, which
// is where the code page comes in.
std::optional<std::string> ReadProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
                                             std::string_view key);
std::string WriteProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
                               std::string_view key, std::string_view value);

// An optionally signed decimal number, or a hexadecimal one after "$", "0x"
// or "0X", that fits in 32 bits (hexadecimal up to FFFFFFFF, read as the
// bits of the number); nullopt for any other text.
std::optional<int32_t> TryStrToInt(std::string_view text);
// The same, raising EConvertError "'text' は数値ではありません".
int32_t StrToInt(std::string_view text);
// "%d".
std::string IntToStr(int32_t value);

// Values go to the file on one line each: a line break is stored as DLE (0x10)
// followed by "r" or "n", and DLE itself as DLE DLE. Files that earlier
// versions wrote hold no DLE, so they read as before.
std::string EscapeLineBreaks(std::string_view text);
std::string UnescapeLineBreaks(std::string_view stored);

}  // namespace ui
