#pragma once
// The text of an INI file as the Win32 profile functions see it, on the
// file's own bytes (code page 932). Reading follows what those functions
// return; writing changes only the one line it must (or adds one), so every
// other byte of the file stays as it was.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui::profile {

// How the file's bytes make characters: code page 932, or UTF-8 (a file that
// starts with the UTF-8 byte order mark, which the system reads as UTF-8).
enum class Encoding { Ansi, Utf8 };

// The value of key in the first section named section: the text after the
// first "=", blanks at either end removed, then one pair of matching quotes
// (' or ") around it. nullopt when there is no such key, or its line has no
// "=". Names match without regard to ASCII case.
std::optional<std::string> Find(std::string_view file, std::string_view section, std::string_view key,
                                Encoding encoding = Encoding::Ansi);

// Find for many keys of one file: a walk over the whole file finds where each
// section stands, and the first read of a section walks it once for where
// its keys stand, so a large file is walked about twice, not once per key.
// The file must stay as it is while the index is used.
class Index {
 public:
  explicit Index(std::string_view file, Encoding encoding = Encoding::Ansi);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;
  // What Find gives for the file.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

 private:
  struct Places;
  std::unique_ptr<Places> places_;
};

// Sets key to value in the file, in place: its line replaced where it stands,
// or a line added after the last line of the section, or the section added at
// the end of the file. New lines end as the file's first line does (CR LF in a
// file without one). The value must hold no line break; section, key and
// value must not point into the file.
void PutInPlace(std::string& file, std::string_view section, std::string_view key, std::string_view value,
                Encoding encoding = Encoding::Ansi);
// The same, with the value chosen from the key's value now (what Find gives)
// in the same walk over the file; nullopt leaves the key's line as it stands.
void PutInPlace(std::string& file, std::string_view section, std::string_view key,
                const std::function<std::optional<std::string>(const std::optional<std::string>& current)>& choose,
                Encoding encoding = Encoding::Ansi);

// The text to write for value so that Find gives value back: in quotes when
// a read would take blanks at its ends, or a pair of quotes around it, away.
// A value stops at its first NUL, as every read does.
std::string Quoted(std::string_view value, Encoding encoding = Encoding::Ansi);

}  // namespace ui::profile
