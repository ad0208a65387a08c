// The settings file's text layer against the Win32 profile functions, as
// Wine's kernel32 runs them under code page 932: every case of
// tests/profile_cases.h is read (and written) by both, and the results are
// compared byte for byte. Without Wine the comparison is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/memory_files.h"
#include "tests/profile_cases.h"
#include "tests/temp_folder.h"
#include "ui/codepage.h"
#include "ui/inifile.h"

#ifndef ZORPLIN_PROFILE_PROBE
#define ZORPLIN_PROFILE_PROBE ""
#define ZORPLIN_WINE64 ""
#define ZORPLIN_WINESERVER ""
#endif

namespace zorplin::testing {
namespace {

namespace fs = std::filesystem;

std::string Hex(std::string_view s) {
  if (s.empty()) return "-";
  std::ostringstream o;
  for (unsigned char c : s) o << std::hex << (c < 16 ? "0" : "") << int(c);
  return o.str();
}

std::string Unhex(std::string_view h) {
  std::string out;
  if (h == "-") return out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}

// Wine keeps no line as it was: it rebuilds the file from what it read.
// This is that rebuild of our file, to compare where each line stands.
std::vector<std::string> Rebuilt(std::string_view file) {
  auto ltrim = [](std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    return b == std::string_view::npos ? std::string_view() : s.substr(b);
  };
  auto trim = [&](std::string_view s) {
    s = ltrim(s);
    return s.substr(0, s.find_last_not_of(" \t") + 1);
  };
  std::vector<std::string> out;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = file.size();
    std::string_view raw = ltrim(file.substr(at, end - at));
    std::string_view line = trim(raw);
    at = end + (file.substr(end, 2) == "\r\n" ? 2 : 1);
    if (line.empty()) continue;
    size_t close = line.rfind(']');
    size_t eq = line.find('=');
    if (line[0] == '[' && close != std::string_view::npos)
      out.push_back("[" + std::string(trim(line.substr(1, close - 1))) + "]");
    else if (eq != std::string_view::npos)
      // Blanks at the end of a value stay in the line that was written.
      out.push_back(std::string(trim(line.substr(0, eq))) + "=" + std::string(ltrim(raw.substr(eq + 1))));
    else
      out.emplace_back(line);
  }
  return out;
}

std::vector<std::string> LinesOf(std::string_view file) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find("\r\n", at);
    if (end == std::string_view::npos) end = file.size();
    out.emplace_back(file.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::string WinPath(const fs::path& p) {
  std::string s = "Z:" + p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

constexpr const char* kAbsent = "\x01<absent>";

TEST(WineProfile, ReadsAndWritesMatchTheWin32ProfileFunctions) {
  const std::string probe = ZORPLIN_PROFILE_PROBE, wine = ZORPLIN_WINE64, wineserver = ZORPLIN_WINESERVER;
  if (probe.empty() || wine.empty() || !fs::exists(probe) || !fs::exists(wine))
    GTEST_SKIP() << "Wine (wine64) or the mingw-w64 cross-compiler was not found when the build was configured, "
                    "so the settings file is not compared with the Win32 profile functions; "
                    "bash scripts/setup.sh installs both.";

  TempFolder temp("zorplin-wine-");
  const fs::path& dir = temp.path();
  // The prefix's server goes before its folder does.
  struct StopServer {
    fs::path dir;
    std::string wineserver;
    ~StopServer() {
      if (!wineserver.empty())
        (void)std::system(
            ("WINEPREFIX='" + (dir / "prefix").string() + "' '" + wineserver + "' -k 2>/dev/null").c_str());
    }
  } stopServer{dir, wineserver};

  std::ostringstream cmds;
  cmds << "A\n";
  auto read = [&](const fs::path& file, const std::string& section, const std::string& key) {
    cmds << "R\t" << Hex(WinPath(file)) << "\t" << Hex(section) << "\t" << Hex(key) << "\t" << Hex(kAbsent)
         << "\t2048\n";
  };
  const auto& reads = ReadCases();
  for (size_t i = 0; i < reads.size(); ++i) {
    fs::path f = dir / ("r" + std::to_string(i) + ".ini");
    Spit(f, reads[i].file);
    read(f, reads[i].section, reads[i].key);
  }
  const auto& writes = WriteCases();
  for (size_t i = 0; i < writes.size(); ++i) {
    const WriteCase& c = writes[i];
    fs::path theirs = dir / ("w" + std::to_string(i) + ".ini"), ours = dir / ("o" + std::to_string(i) + ".ini");
    if (c.file) Spit(theirs, *c.file);
    Spit(ours, ui::WriteProfileString(Ansi(), c.file.value_or(""), c.section, c.key, c.value).value());
    cmds << "W\t" << Hex(WinPath(theirs)) << "\t" << Hex(c.section) << "\t" << Hex(c.key) << "\t" << Hex(c.value)
         << "\n";
    read(theirs, c.section, c.key);
    read(ours, c.section, c.key);
  }
  Spit(dir / "commands.txt", cmds.str());

  // A Japanese locale gives Wine the ANSI code page 932; no locale needs to be
  // generated for that. The first start builds the prefix (a few seconds);
  // the installers of Mono and Gecko are kept out of it.
  std::string command = "cd '" + dir.string() + "' && WINEPREFIX='" + (dir / "prefix").string() +
                        "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "
                        "timeout 300 '" +
                        wine + "' '" + probe + "' '" + WinPath(dir / "commands.txt") + "' '" +
                        WinPath(dir / "answers.txt") + "' > wine.log 2>&1";
  int rc = std::system(command.c_str());
  ASSERT_EQ(rc, 0) << "Wine failed:\n" << Slurp(dir / "wine.log");

  std::istringstream answers(Slurp(dir / "answers.txt"));
  std::string line;
  auto next = [&]() -> std::vector<std::string> {
    std::vector<std::string> fields;
    if (!std::getline(answers, line)) return fields;
    std::istringstream f(line);
    for (std::string w; f >> w;) fields.push_back(w);
    return fields;
  };
  // Wine's read as ours gives it: nullopt for the default.
  auto wineRead = [&]() -> std::optional<std::string> {
    std::vector<std::string> f = next();
    if (f.size() != 3 || f[0] != "R") {
      ADD_FAILURE() << "no read answer: " << line;
      return "(no answer)";
    }
    // Wine counts a double-byte character that no longer fits although it
    // leaves it out; the text is what the buffer holds up to its NUL.
    std::string got = Unhex(f[2]);
    got = got.substr(0, got.find('\x7f') == std::string::npos ? got.size() : got.find_last_not_of('\x7f') + 1);
    if (got == kAbsent) return std::nullopt;
    return got;
  };
  auto show = [](const std::optional<std::string>& s) {
    return s ? (s->size() > 60 ? Hex(s->substr(0, 30)) + "... (" + std::to_string(s->size()) + " bytes)" : Hex(*s))
             : std::string("(absent)");
  };

  std::vector<std::string> acp = next();
  ASSERT_EQ(acp.size(), 2u);
  ASSERT_EQ(acp[1], "932") << "Wine did not run with the Japanese code page";

  for (const ReadCase& c : reads) {
    std::optional<std::string> theirs = wineRead();
    std::optional<std::string> ours = ui::ReadProfileString(Ansi(), c.file, c.section, c.key);
    if (c.invalidPair) {
      // The same characters come back, the pair as one character.
      ASSERT_TRUE(theirs && ours) << c.what;
      EXPECT_EQ(Ansi().FromAnsi(*theirs).size(), Ansi().FromAnsi(*ours).size()) << c.what;
      continue;
    }
    EXPECT_EQ(show(ours), show(theirs)) << c.what;
    EXPECT_EQ(show(c.want), show(theirs)) << c.what << " (the table's expectation)";
  }
  for (size_t i = 0; i < writes.size(); ++i) {
    const WriteCase& c = writes[i];
    std::vector<std::string> w = next();
    EXPECT_EQ(w, (std::vector<std::string>{"W", "1"})) << c.what;
    std::optional<std::string> inTheirs = wineRead(), inOurs = wineRead();
    // The written key holds the same in both files, for Wine's reading too.
    EXPECT_EQ(show(inOurs), show(inTheirs)) << c.what;
    ASSERT_TRUE(inTheirs.has_value()) << c.what;
    // It stands in the same place among the same lines.
    std::string theirFile = Slurp(dir / ("w" + std::to_string(i) + ".ini"));
    std::string ourFile = Slurp(dir / ("o" + std::to_string(i) + ".ini"));
    EXPECT_EQ(ourFile, c.want) << c.what;
    // Lines compare as text, after the byte order mark.
    for (std::string* f : {&theirFile, &ourFile}) {
      if (f->starts_with("\xef\xbb\xbf") || f->starts_with("\xff\xfe")) *f = ui::ProfileText::Of(*f).body;
    }
    EXPECT_EQ(LinesOf(theirFile), Rebuilt(ourFile)) << c.what;
  }
}

}  // namespace
}  // namespace zorplin::testing
