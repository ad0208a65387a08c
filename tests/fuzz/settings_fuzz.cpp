// libFuzzer target: any settings file, through the text layer, a load that
// reads it once, and LoadSettings and SaveSettings of a parent on the
// headless desktop.
//
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DZORPLIN_FUZZ=ON
//   build/fuzz/settings_fuzz -seed=1 -runs=20000 tests/fuzz/seeds
//
// Every input a run has found goes to tests/fuzz/seeds and, as a case, to
// tests/settings_test.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "family/main_form.h"
#include "platform/headless/headless.h"
#include "settings/keys.h"
#include "settings/location.h"
#include "tests/memory_files.h"
#include "ui/application.h"
#include "ui/codepage.h"
#include "ui/inifile.h"

namespace {

using zorplin::settings::kKeys;

// The line of the check that failed goes to the log before the abort.
void Failed(int line) {
  std::fprintf(stderr, "settings_fuzz.cpp:%d: check failed\n", line);
  std::abort();
}
#define Check(ok) ((ok) ? (void)0 : Failed(__LINE__))

// A line as a reader sees it: its end is the line break, or the CR or LF
// that a lead byte took for its pair (shown as a line break all the same).
struct Line {
  std::string_view text, end;
  bool operator==(const Line&) const = default;
};

// The lines of a file's text, split where the profile functions split them.
std::vector<Line> Lines(std::string_view s, bool ansi) {
  auto charLength = [&](size_t i) { return ansi ? ui::AnsiCharLength(s.substr(i)) : 1; };
  std::vector<Line> out;
  size_t begin = 0;
  while (begin < s.size()) {
    size_t i = begin, last = begin;
    while (i < s.size() && s[i] != '\r' && s[i] != '\n') {
      last = i;
      i += charLength(i);
    }
    size_t end = i == s.size() ? i : i + (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1);
    size_t textEnd = i;
    if (i - last == 2 && i > begin && (s[i - 1] == '\r' || s[i - 1] == '\n')) textEnd = i - 1;
    // As an editor shows it: the CR or LF that was taken ends the line, and
    // with the line break after it, unless the two make one CR LF, a blank
    // line follows.
    std::string_view text = s.substr(begin, textEnd - begin), shown = s.substr(textEnd, end - textEnd);
    if (textEnd < i && shown != "\r\n" && shown.size() > 1) {
      out.push_back({text, shown.substr(0, 1)});
      out.push_back({s.substr(i, 0), shown.substr(1)});
    } else {
      out.push_back({text, shown});
    }
    begin = end;
  }
  return out;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A write changes one line, keeping its end, or adds lines (and ends a last
// line that had none); no written line holds a line break.
void LinesKeepTheirEnds(const std::string& before, const std::string& after) {
  ui::ProfileText a = ui::ProfileText::Of(before), b = ui::ProfileText::Of(after);
  bool ansi = a.form == ui::ProfileText::Form::Ansi;
  std::vector<Line> x = Lines(a.body, ansi), y = Lines(b.body, ansi);
  size_t head = 0;
  while (head < x.size() && head < y.size() && x[head] == y[head]) ++head;
  size_t tail = 0;
  while (tail < x.size() - head && tail < y.size() - head && x[x.size() - 1 - tail] == y[y.size() - 1 - tail]) ++tail;
  size_t changed = x.size() - head - tail;
  std::vector<Line> added(y.begin() + static_cast<ptrdiff_t>(head), y.end() - static_cast<ptrdiff_t>(tail));
  Check(changed <= 1);
  if (changed == 1) {
    Check(!added.empty());
    const Line& old = x[head];
    if (head + 1 == x.size() && added.size() > 1 && added[0].text.starts_with(old.text) &&
        added[0].end.starts_with(old.end)) {
      // The last line, given a line break for the lines after it (its own,
      // when the lead byte took it, stays).
      Check(!added[0].end.empty());
    } else {
      Check(added.size() == 1 && added[0].end == old.end && !HasLineBreak(added[0].text));
      return;
    }
    added.erase(added.begin());
  }
  for (const Line& l : added) Check(!l.end.empty() && !HasLineBreak(l.text));
}

// A file loaded once gives every key what a read of its own gives, and so
// do names spelt in another case, padded with blanks or unknown.
void LoadedOnce(const std::string& file) {
  zorplin::testing::MemoryFiles files;
  zorplin::testing::TestSystem system(files);
  files.files["/fuzz/z.ini"] = file;
  ui::IniFile each("/fuzz/z.ini", system), once("/fuzz/z.ini", system);
  once.Load();
  for (const auto& k : kKeys) {
    std::string upper = k.section;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const auto& [section, name] : {std::pair<std::string, std::string>{k.section, k.name},
                                        {upper, std::string(" ") + k.name + "\t"},
                                        {k.section, "Unknown"}})
      Check(once.ReadString(section, name, "\x01(absent)") == each.ReadString(section, name, "\x01(absent)"));
  }
}

// A write lands where a read finds it and changes no other key.
void TextLayer(const std::string& file, uint8_t pick) {
  const auto& k = kKeys[pick % kKeys.size()];
  std::vector<std::optional<std::string>> before;
  for (const auto& other : kKeys)
    before.push_back(ui::ReadProfileString(zorplin::testing::Ansi(), file, other.section, other.name));
  std::optional<std::string> result = ui::WriteProfileString(zorplin::testing::Ansi(), file, k.section, k.name, "v42");
  // A file that cannot be kept in its encoding is never written.
  if (!result) return;
  const std::string& written = *result;
  Check(ui::ReadProfileString(zorplin::testing::Ansi(), written, k.section, k.name) ==
        std::optional<std::string>("v42"));
  LinesKeepTheirEnds(file, written);
  for (size_t i = 0; i < kKeys.size(); ++i) {
    bool same = std::string_view(kKeys[i].section) == k.section && std::string_view(kKeys[i].name) == k.name;
    if (!same)
      Check(ui::ReadProfileString(zorplin::testing::Ansi(), written, kKeys[i].section, kKeys[i].name) == before[i]);
  }
}

// One run of the program on the file: what its save wrote, key by key, and
// the file afterwards.
struct Run {
  std::vector<zorplin::settings::Value> written;
  std::string saved;
};

Run RunOn(const std::string& file) {
  zorplin::testing::MemoryFiles files;
  zorplin::testing::TestSystem system(files);
  const std::string ini = "/fuzz/zorplin.ini";
  files.files[ini] = file;
  Run run;
  {
    platform::headless::Desktop desk(system);
    desk.SetTime(12, 0, 1, 230);
    ui::Application app(desk, {"/fuzz/zorplin"});
    app.title = "Zorplin";
    zorplin::TMainForm* form = app.CreateForm<zorplin::TMainForm>(zorplin::settings::MainFormFiles(app));
    form->Show();
    desk.Pump();
    // Nothing changes between here and the save.
    for (const auto& k : kKeys) run.written.push_back(k.current(*form));
  }
  run.saved = files.files[ini];
  return run;
}

// The program starts on the file; after the save at its end every key reads
// back what was written, in a text its kind reads, and the lines keep their
// ends.
void Program(const std::string& file) {
  Run first = RunOn(file);
  const std::string& saved = first.saved;
  if (!ui::ProfileText::Of(file).keepable) {
    Check(saved == file);
    return;
  }
  zorplin::testing::MemoryFiles files;
  zorplin::testing::TestSystem system(files);
  files.files["/fuzz/saved.ini"] = saved;
  ui::IniFile ini("/fuzz/saved.ini", system);
  for (size_t i = 0; i < kKeys.size(); ++i) {
    const auto& k = kKeys[i];
    std::optional<std::string> v = ui::ReadProfileString(zorplin::testing::Ansi(), saved, k.section, k.name);
    Check(v.has_value());
    if (const auto* text = std::get_if<std::string>(&first.written[i])) {
      // A changed text holds only what the code page has: a character it
      // lacks (U+FFFD for bytes that were no character) reads as what
      // stands for it.
      std::string read = ini.ReadString(k.section, k.name, "\x01(absent)");
      const ui::CodePage& cp = zorplin::testing::Ansi();
      Check(read == *text || read == cp.FromAnsi(cp.ToAnsi(*text)));
    } else {
      Check(ui::TryStrToInt(*v) == std::get<int32_t>(first.written[i]));
    }
  }
  // The lines of the file keep their ends, in order, among those the save
  // added; a line break inside a line only where the file had that line.
  ui::ProfileText a = ui::ProfileText::Of(file), b = ui::ProfileText::Of(saved);
  bool ansi = a.form == ui::ProfileText::Form::Ansi;
  std::vector<Line> x = Lines(a.body, ansi), y = Lines(b.body, ansi);
  std::set<std::string_view> texts;
  for (const Line& l : x) texts.insert(l.text);
  size_t at = 0;
  for (const Line& l : x) {
    // The last line may have been given a line break after its own.
    bool last = &l == &x.back();
    while (at < y.size() && !(y[at].end == l.end || (last && y[at].end.starts_with(l.end)))) ++at;
    Check(at < y.size() || (l.end.empty() && last));
    ++at;
  }
  // (The file's last line may have been closed with a NUL.)
  auto kept = [&](std::string_view t) {
    return texts.count(t) != 0 || (t.ends_with('\0') && texts.count(t.substr(0, t.size() - 1)) != 0);
  };
  for (const Line& l : y) Check(!HasLineBreak(l.text) || kept(l.text));
  // No line grows from run to run. A first load that a bad colour stopped
  // leaves sizes that the next run fits again; from the second run on the
  // file stays as it is.
  std::string second = RunOn(saved).saved;
  Check(Lines(b.body, ansi).size() == Lines(ui::ProfileText::Of(second).body, ansi).size());
  if (second != saved) Check(RunOn(second).saved == second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  TextLayer(file, size > 0 ? data[0] : 0);
  LoadedOnce(file);
  Program(file);
  return 0;
}
