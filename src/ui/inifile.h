#pragma once
// The INI-file class: every read and every write is one key, straight to the
// file, with nothing kept in between, unless the file is loaded once for many
// reads or the writes are gathered into one update. Texts are UTF-8 here and
// code page 932 in the file (or UTF-8 or UTF-16 after a byte order mark).
#include <cstdint>
#include <memory>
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
  IniFile(std::string fileName, System& system);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // At most kMaxValueBytes bytes of the stored text (in the file's code page,
  // never half a character); def when the key is absent.
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  // The number syntax of StrToInt; def when absent, empty or no number.
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) const;
  // Non-zero is true.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;

  // Each raises EIniFileException when the file cannot be written. A value
  // that the file already gives as it is (the text a read would return) is
  // written back as the bytes the file holds for it.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  // From BeginUpdate to UpdateFile the file is read once, every write changes
  // that copy and every read reads it; UpdateFile replaces the file in one
  // step with what the same writes one by one would have left. When that
  // cannot be done it raises EIniFileException and the file stays as it was,
  // even where the first writes alone could have been made.
  void BeginUpdate();
  void UpdateFile();
  // Reads the file once for reads alone: every later read reads that copy,
  // which goes with the object. What was at the path: for a file that is not
  // read (unreadable, too large) every read gives its default and every
  // write fails.
  FileState Load();

  static constexpr size_t kMaxValueBytes = 2047;

 private:
  struct Update;
  bool Apply(Update& u, std::string_view section, std::string_view ident, std::string_view value) const;
  void Replace(const Update& u);

  std::string fileName_;
  System& system_;
  std::unique_ptr<Update> update_;
};

// A settings file's bytes as the profile functions take them: code page 932;
// UTF-8 after its byte order mark; UTF-16 (little or big endian) after its
// byte order mark, held here as UTF-8 and a lone surrogate as its three-byte
// form, so that the file's every unit comes back as it was.
struct ProfileText {
  enum class Form { Ansi, Utf8, Utf16Le, Utf16Be };
  Form form = Form::Ansi;
  std::string body;  // after the byte order mark
  // False for a file that cannot be written back in its own encoding (UTF-16
  // of an odd number of bytes, UTF-32): it is read, never written.
  bool keepable = true;

  static ProfileText Of(std::string_view file);
  // The file again; nullopt when it cannot be kept.
  std::optional<std::string> Bytes() const;
};

// What the system's profile functions read and write, on a file's bytes,
// with names and values in code page 932. A read gives at most
// IniFile::kMaxValueBytes bytes and nullopt for an absent key. A file that
// starts with a byte order mark is read and written in its encoding (see
// ProfileText), which is where the code page comes in; a write gives nullopt
// for a file that cannot be kept in it.
std::optional<std::string> ReadProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
                                             std::string_view key);
std::optional<std::string> WriteProfileString(const CodePage& ansi, std::string_view file, std::string_view section,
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
