// The settings file's text layer: what a read finds, what a write changes,
// the number syntax, and the store that replaces the file on the disk.
#include "ui/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/headless/headless.h"
#include "tests/memory_files.h"
#include "tests/profile_cases.h"
#include "tests/temp_folder.h"
#include "ui/application.h"
#include "ui/codepage.h"
#include "ui/exception.h"
#include "ui/font.h"
#include "ui/inifile.h"

namespace zorplin::testing {
namespace {

namespace fs = std::filesystem;

std::string Hex(const std::optional<std::string>& s) {
  if (!s) return "(absent)";
  std::ostringstream o;
  for (unsigned char c : *s) o << std::hex << (c < 16 ? "0" : "") << int(c);
  return o.str().size() > 80 ? o.str().substr(0, 80) + "... (" + std::to_string(s->size()) + " bytes)" : o.str();
}

TEST(ProfileText, ReadsAsTheSystemDoes) {
  for (const ReadCase& c : ReadCases()) {
    std::optional<std::string> got = ui::ReadProfileString(Ansi(), c.file, c.section, c.key);
    EXPECT_EQ(Hex(got), Hex(c.want)) << c.what;
  }
}

// A file read once for many keys finds each key where a walk over the whole
// file finds it, in every file of the read cases.
TEST(ProfileText, AnIndexFindsWhatAWalkOverTheWholeFileFinds) {
  for (const ReadCase& c : ReadCases()) {
    ui::ProfileText t = ui::ProfileText::Of(c.file);
    auto e = t.form == ui::ProfileText::Form::Ansi ? ui::profile::Encoding::Ansi : ui::profile::Encoding::Utf8;
    ui::profile::Index index(t.body, e);
    // Every key of the case's file, and the case's own twice (the second from
    // the section's keys already walked).
    for (const auto& [section, key] : {std::pair{c.section, c.key},
                                       {c.section, std::string("none")},
                                       {std::string("none"), c.key},
                                       {c.section, c.key}})
      EXPECT_EQ(Hex(index.Find(section, key)), Hex(ui::profile::Find(t.body, section, key, e)))
          << c.what << " " << section << "/" << key;
  }
}

// What an in-place save leaves for a moment after the new text: every key
// reads as without it, in each encoding, whether the text ends with a line
// break or inside a line (a lone lead byte there would take a line break for
// its second byte).
TEST(ProfileText, PaddingChangesNoKey) {
  const std::vector<std::pair<const char*, std::string>> files = {
      {"code page 932", "[S]\r\nA=1\r\nB=\x83\x65\r\n"},
      {"ending inside a line", "[S]\r\nA=1\r\nB=2"},
      {"ending in a lone lead byte", "[S]\r\nA=1\r\nB=\x83"},
      {"UTF-8", "\xEF\xBB\xBF[S]\r\nA=1\r\nB=2"},
      {"UTF-16LE", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0\x31\0\r\0\n\0B\0=\0\x32\0", 26)},
      {"UTF-16BE", std::string("\xFE\xFF\0[\0S\0]\0\r\0\n\0A\0=\0\x31\0\r\0\n\0B\0=\0\x32", 26)},
  };
  for (const auto& [what, file] : files) {
    for (size_t n : {1u, 2u, 9u, 100u}) {
      std::string padded = file + ui::FileStore::Padding(file, n);
      EXPECT_EQ(padded.size(), file.size() + n);
      for (const char* key : {"A", "B", "C"})
        EXPECT_EQ(Hex(ui::ReadProfileString(Ansi(), padded, "S", key)),
                  Hex(ui::ReadProfileString(Ansi(), file, "S", key)))
            << what << " + " << n << ", " << key;
    }
  }
}

TEST(ProfileText, WritesOneLineAndKeepsEveryOther) {
  for (const WriteCase& c : WriteCases()) {
    std::string got = ui::WriteProfileString(Ansi(), c.file.value_or(""), c.section, c.key, c.value).value();
    EXPECT_EQ(got, c.want) << c.what;
    // What was written reads back without the blanks around it.
    size_t first = c.value.find_first_not_of(" \t");
    std::string v = first == std::string::npos ? "" : c.value.substr(first);
    v = v.substr(0, v.find_last_not_of(" \t") + 1);
    if (v.empty() || v.front() != '"') {
      EXPECT_EQ(ui::ReadProfileString(Ansi(), got, c.section, c.key).value_or("(absent)"), v) << c.what;
    }
  }
}

TEST(ProfileText, ValuesNeverCarryALineIntoTheFile) {
  // Line breaks are escaped before the text layer; one that still gets there
  // ends the value rather than starting a line.
  std::string got = ui::WriteProfileString(Ansi(), "[S]\r\n", "S", "K", "a\r\n[T]\r\nX=1").value();
  EXPECT_EQ(got, "[S]\r\nK=a\r\n");
  for (const char* text : {"a\r\nb", "\r\n", "a\nb\rc", "x\x10y", "\x10r", "end\n"}) {
    std::string stored = ui::EscapeLineBreaks(text);
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_EQ(ui::UnescapeLineBreaks(stored), text);
  }
  // A DLE that escapes nothing, as a hand-made file may hold, stays.
  EXPECT_EQ(ui::UnescapeLineBreaks("a\x10zb\x10"), "a\x10zb\x10");
  // The 2047-byte cut never leaves half an escape.
  std::string file = "[S]\r\nK=" + std::string(2046, 'a') + "\x10n\r\n";
  EXPECT_EQ(ui::ReadProfileString(Ansi(), file, "S", "K"), std::string(2046, 'a'));
}

TEST(ProfileText, AWriteChangesNoOtherKey) {
  // A last line ending in a lone lead byte: the line break added after it must
  // neither pair with it nor change what that line reads.
  struct Case {
    std::string file, want;
  };
  for (const Case& c :
       {Case{"[S]\nA=\x83", "[S]\nA=\x83\0\nK=v\n"s}, Case{"[S]\r\nA=\x83", "[S]\r\nA=\x83\0\r\nK=v\r\n"s},
        Case{"[S]\rA=\x83\x41", "[S]\rA=\x83\x41\rK=v\r"}}) {
    std::string got = ui::WriteProfileString(Ansi(), c.file, "S", "K", "v").value();
    EXPECT_EQ(Hex(got), Hex(c.want));
    EXPECT_EQ(ui::ReadProfileString(Ansi(), got, "S", "A"), ui::ReadProfileString(Ansi(), c.file, "S", "A"));
    EXPECT_EQ(ui::ReadProfileString(Ansi(), got, "S", "K"), "v");
  }
}

TEST(ProfileNumbers, ReadAsTheIntegerSyntaxSays) {
  struct Case {
    const char* text;
    std::optional<int32_t> want;
  };
  for (const Case& c : {
           Case{"0", 0},
           {"42", 42},
           {"-42", -42},
           {"+7", 7},
           {"007", 7},
           {"2147483647", INT32_MAX},
           {"-2147483648", INT32_MIN},
           {"2147483648", std::nullopt},
           {"-2147483649", std::nullopt},
           {"99999999999999999999", std::nullopt},
           {"$10", 16},
           {"0x10", 16},
           {"0X1f", 31},
           {"$8000000F", -2147483633},
           {"0x8000000f", -2147483633},
           {"$FFFFFFFF", -1},
           {"$100000000", std::nullopt},
           {"$000000010", 16},
           {"-$10", -16},
           {"", std::nullopt},
           {"-", std::nullopt},
           {"$", std::nullopt},
           {"0x", std::nullopt},
           {"x10", std::nullopt},
           {"12abc", std::nullopt},
           {"yes", std::nullopt},
           {"1e3", std::nullopt},
           {" 5", std::nullopt},
           {"5 ", std::nullopt},
           {"0x-5", std::nullopt},
           {"--5", std::nullopt},
           {"$g", std::nullopt},
       }) {
    EXPECT_EQ(ui::TryStrToInt(c.text), c.want) << "'" << c.text << "'";
  }
  try {
    ui::StrToInt("0x");
    ADD_FAILURE() << "no conversion error";
  } catch (const ui::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'0x' は数値ではありません");
  }
  EXPECT_EQ(ui::IntToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(ui::IntToStr(16), "16");
}

TEST(CodePage, ConvertsAtTheFileBoundary) {
  EXPECT_EQ(Ansi().ToAnsi("テスト"), "\x83\x65\x83\x58\x83\x67");
  EXPECT_EQ(Ansi().FromAnsi("\x83\x65\x83\x58\x83\x67"), "テスト");
  EXPECT_EQ(Ansi().ToAnsi("ＭＳ Ｐゴシック"), "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
  // Backslash and tilde are ASCII here, as on Windows; half-width katakana one byte.
  EXPECT_EQ(Ansi().ToAnsi("C:\\~ｱ"), "C:\\~\xb1");
  // One "?" per character the code page lacks, and per malformed byte.
  EXPECT_EQ(Ansi().ToAnsi("a😀b\xff"
                          "c"),
            "a?b?c");
  EXPECT_EQ(Ansi().FromAnsi("a\x80"
                            "b\x83"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  // Characters with two codes (the NEC and IBM rows) read the same from
  // either and are written in one; the user-defined area round-trips.
  struct Pair {
    const char* utf8;
    const char* written;
    const char* alsoReads;
  };
  for (const Pair& p : {Pair{"≒", "\x81\xE0", "\x87\x90"}, Pair{"ⅰ", "\xFA\x40", "\xEE\xEF"},
                        Pair{"\xEE\x80\x80", "\xF0\x40", "\xF0\x40"}, Pair{"～", "\x81\x60", "\x81\x60"}}) {
    EXPECT_EQ(Ansi().ToAnsi(p.utf8), p.written) << p.utf8;
    EXPECT_EQ(Ansi().FromAnsi(p.written), p.utf8);
    EXPECT_EQ(Ansi().FromAnsi(p.alsoReads), p.utf8);
  }
  // A character that converts to nothing at all still takes its "?" (a tag
  // character, U+E0001).
  EXPECT_EQ(Ansi().ToAnsi("a\xF3\xA0\x80\x81z"), "a?z");
}

TEST(CodePage, FaceNamesHoldAtMost31BytesOfTheCodePage) {
  // A name is cut in the code page of the running application's system.
  platform::headless::Desktop desk(HostSystem());
  ui::Application app(desk, {});
  struct Case {
    std::string name, want;
  };
  for (const Case& c : {
           Case{"ＭＳ Ｐゴシック", "ＭＳ Ｐゴシック"},
           // 16 double-byte characters are 32 bytes: the sixteenth goes whole.
           Case{"アイウエオカキクケコサシスセソタ", "アイウエオカキクケコサシスセソ"},
           Case{std::string(40, 'a'), std::string(31, 'a')},
           // 31 bytes of the code page are 45 of UTF-8: nothing is cut.
           Case{"a" + std::string("アイウエオカキクケコサシスセソ"),
                "a" + std::string("アイウエオカキクケコサシスセソ")},
           Case{"ab" + std::string("アイウエオカキクケコサシスセソ"),
                "ab" + std::string("アイウエオカキクケコサシスセ")},
           Case{"ｱｲｳｴｵｶｷｸｹｺｱｲｳｴｵｶｷｸｹｺｱｲｳｴｵｶｷｸｹｺｱｲ", "ｱｲｳｴｵｶｷｸｹｺｱｲｳｴｵｶｷｸｹｺｱｲｳｴｵｶｷｸｹｺｱ"},
       }) {
    ui::Font f;
    f.SetName(c.name);
    EXPECT_EQ(f.name, c.want);
    EXPECT_LE(Ansi().ToAnsi(f.name).size(), ui::Font::kMaxNameBytes);
  }
}

TEST(IniFileOnDisk, EachWriteReplacesTheFileAndKeepsItsPermissions) {
  TempFolder dir;
  fs::path path = dir / "zorplin.ini";
  Spit(path, "; mine\n[Fonts]\nText=old\n");
#ifndef _WIN32
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  auto perms = [&] { return fs::status(path).permissions(); };
#endif

  ui::IniFile ini(path.string(), HostSystem());
  EXPECT_EQ(ini.ReadString("Fonts", "Text", "OK"), "old");
  ini.WriteString("Fonts", "Text", "テスト");
  ini.WriteInteger("Window", "Width", -7);
  EXPECT_EQ(Slurp(path), "; mine\n[Fonts]\nText=\x83\x65\x83\x58\x83\x67\n[Window]\nWidth=-7\n");
#ifndef _WIN32
  EXPECT_EQ(perms(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  // Each read goes to the file: a change made behind the object's back shows.
  Spit(path, "[Fonts]\r\nText=new\r\n");
  EXPECT_EQ(ini.ReadString("Fonts", "Text", "OK"), "new");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

#ifndef _WIN32
TEST(IniFileOnDisk, ALinkedFileIsReplacedAndTheLinkStays) {
  TempFolder dir;
  Spit(dir / "real.ini", "[S]\r\nA=1\r\n");
  fs::create_symlink(dir / "real.ini", dir / "zorplin.ini");
  ui::IniFile ini((dir / "zorplin.ini").string(), HostSystem());
  ini.WriteBool("S", "B", true);
  EXPECT_TRUE(fs::is_symlink(dir / "zorplin.ini"));
  EXPECT_EQ(Slurp(dir / "real.ini"), "[S]\r\nA=1\r\nB=1\r\n");
}
#endif

TEST(IniFileOnDisk, WhatCannotBeWrittenRaisesWithThePath) {
  TempFolder dir;
  fs::create_directory(dir / "folder.ini");
  Spit(dir / "folder.ini" / "inside", "x");
  struct Case {
    fs::path path;
  };
  for (const Case& c : {Case{dir / "folder.ini"}, Case{dir / "missing" / "zorplin.ini"}}) {
    ui::IniFile ini(c.path.string(), HostSystem());
    // Reading what is no file gives the defaults, silently.
    EXPECT_EQ(ini.ReadInteger("Window", "Width", 50), 50);
    try {
      ini.WriteString("Fonts", "Text", "OK");
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ui::EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), c.path.string() + " に書き込めません");
    }
  }
  EXPECT_EQ(Slurp(dir / "folder.ini" / "inside"), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(IniFile, ReadsAndWritesOneKeyAtATimeInUtf8) {
  MemoryFiles files;
  files.files["z.ini"] = "[Fonts]\r\nText=\x83\x65\x83\x58\x83\x67\r\nName=\r\n[Options]\r\nLeave=$10\r\nA=yes\r\n";
  TestSystem system(files);
  ui::IniFile ini("z.ini", system);
  EXPECT_EQ(files.reads, 0);  // making the object touches nothing
  EXPECT_EQ(ini.ReadString("fonts", "TEXT", "OK"), "テスト");
  EXPECT_EQ(ini.ReadString("Fonts", "Name", "x"), "");  // present and empty is not the default
  EXPECT_EQ(ini.ReadString("Fonts", "Size", "x"), "x");
  EXPECT_TRUE(ini.ReadBool("Options", "Leave", false));
  EXPECT_EQ(ini.ReadInteger("Options", "A", 3), 3);
  EXPECT_FALSE(ini.ReadBool("Options", "A", false));
  EXPECT_EQ(files.reads, 6);
  ini.WriteString("Fonts", "Text", "a\r\nb");
  EXPECT_EQ(files.writes, 1);
  EXPECT_EQ(ini.ReadString("Fonts", "Text", "OK"), "a\r\nb");
  EXPECT_TRUE(
      files.files["z.ini"].starts_with("[Fonts]\r\nText=a\x10r\x10n"
                                       "b\r\nName=\r\n"))
      << files.files["z.ini"];
}

}  // namespace
}  // namespace zorplin::testing
