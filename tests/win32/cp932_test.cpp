// The shared code page 932 table against Windows' own code page 932
// (MultiByteToWideChar and WideCharToMultiByte with 932, here Wine's): every
// single byte and every pair of a lead byte and a trail byte read, every
// character of the Basic Multilingual Plane written. The table is glibc's,
// and where Windows differs the difference is one of those listed in
// docs/architecture.md; anything else fails.
#include "platform/cp932/cp932.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

namespace zorplin::testing {
namespace {

using platform::cp932::Cp932;

bool Lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Windows' reading of one code: the character, or 0 when it refuses the code.
char32_t WindowsDecode(unsigned code) {
  char bytes[2];
  int n = 0;
  if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
  bytes[n++] = static_cast<char>(code & 0xFF);
  wchar_t out[4];
  int got = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, n, out, 4);
  return got == 1 ? static_cast<char32_t>(out[0]) : 0;
}

// Windows' code for a character as WideCharToMultiByte(932) gives it to a
// program, best-fit guesses included (or left out): 0 where it writes its
// default character.
unsigned WindowsEncode(char32_t c, DWORD flags) {
  wchar_t in = static_cast<wchar_t>(c);
  char out[4];
  BOOL usedDefault = FALSE;
  int got = WideCharToMultiByte(932, flags, &in, 1, out, 4, nullptr, &usedDefault);
  if (got <= 0 || usedDefault) return 0;
  if (got == 1) return static_cast<unsigned char>(out[0]);
  return static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]);
}

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// Read as U+FFFD here: 0x80 is no character of Shift-JIS, Windows reads it as
// the C1 control U+0080.
const std::set<unsigned> kReadDiffers = {0x80};
// glibc writes these JIS forms in the code of the character Microsoft's table
// has there (wave dash as "～", minus as "－", em dash as "―", double vertical
// line as "∥", overline as "~"); Windows writes "?". Text typed on Linux holds
// them, so they are kept.
const std::set<char32_t> kOnlyOursWrite = {0x2014, 0x2016, 0x203E, 0x2212, 0x301C};

TEST(Cp932AgainstWindows, EveryCodeReadsAsWindowsReadsItAndItsCharacterWritesBackTheSame) {
  ASSERT_TRUE(IsValidCodePage(932));
  std::vector<unsigned> codes;
  for (unsigned b = 0x80; b <= 0xFF; ++b)
    if (!Lead(b)) codes.push_back(b);
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
    if (Lead(lead))
      for (unsigned trail = 0; trail <= 0xFF; ++trail) codes.push_back(lead << 8 | trail);

  size_t characters = 0;  // codes that are characters
  std::string differs;
  for (unsigned code : codes) {
    char32_t ours = Cp932::Decode(code), theirs = WindowsDecode(code);
    if (ours != theirs) {
      if (kReadDiffers.count(code) == 0)
        differs += Hex(code) + ": ours U+" + Hex(ours) + ", Windows U+" + Hex(theirs) + "\n";
      continue;
    }
    if (ours == 0) continue;
    ++characters;
    // Where a character has two codes (the NEC and IBM rows), both write the same one.
    unsigned ourCode = Cp932::Encode(ours), theirCode = WindowsEncode(ours, WC_NO_BEST_FIT_CHARS);
    if (ourCode != theirCode)
      differs += "U+" + Hex(ours) + ": ours " + Hex(ourCode) + ", Windows " + Hex(theirCode) + "\n";
  }
  EXPECT_EQ(differs, "");
  // Every code of the code page: JIS X 0208, the NEC and IBM extensions,
  // half-width katakana and the user-defined area; 9269 characters, 398 of
  // them with two codes.
  EXPECT_EQ(characters, 9667u);
}

TEST(Cp932AgainstWindows, CharactersTheCodePageLacksAreWrittenAsQuestionMarksNotGuessed) {
  std::string differs;
  size_t guesses = 0;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    unsigned ours = Cp932::Encode(c), theirs = WindowsEncode(c, 0);
    if (ours == theirs) continue;
    if (ours == 0 && theirs != 0 && WindowsDecode(theirs) != c) {
      // Windows' best fit ("é" as "e", "«" as "≪", U+F8F0 as 0xA0, which it does
      // not read back): a silent change of the text; "?" shows the loss.
      ++guesses;
      continue;
    }
    if (theirs == 0 && kOnlyOursWrite.count(c) != 0 && Cp932::Decode(ours) != 0) continue;
    if (c == 0x80 && ours == 0) continue;  // see kReadDiffers
    differs += "U+" + Hex(c) + ": ours " + Hex(ours) + ", Windows " + Hex(theirs) + "\n";
  }
  EXPECT_EQ(differs, "");
  EXPECT_EQ(guesses, 83u);  // Wine 8.0's best-fit table
  // The one-way forms read back as Microsoft's characters, as Windows reads them.
  for (char32_t c : kOnlyOursWrite) EXPECT_EQ(Cp932::Decode(Cp932::Encode(c)), WindowsDecode(Cp932::Encode(c)));
}

}  // namespace
}  // namespace zorplin::testing
