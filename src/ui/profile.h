#pragma once
// The text of an INI file as the Win32 profile functions see it, on the
// file's own bytes (code page 932). Reading follows what those functions
// return; writing changes only the one line it must (or adds one), so every
// other byte of the file stays as it was.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// Where the first section of each name stands in a file, found in one walk
// over it: a file read once for many keys is walked once, not once per key.
class Sections {
 public:
  explicit Sections(std::string_view file, Encoding encoding = Encoding::Ansi);
  // The section's bytes, from its line up to the next section's, in which
  // Find gives what it gives in the whole file; nullopt when Find finds no
  // key of that section in the file.
  std::optional<std::string_view> Of(std::string_view file, std::string_view section) const;

 private:
  Encoding encoding_;
  // By name with ASCII letters in lower case: where each section begins and
  // ends.
  std::unordered_map<std::string, std::pair<size_t, size_t>> at_;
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
