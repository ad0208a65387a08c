// libFuzzer target: any settings file, through the text layer and through
// LoadSettings and SaveSettings of a parent on the headless desktop.
//
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DZORPLIN_FUZZ=ON
//   build/fuzz/settings_fuzz -max_total_time=60 tests/fuzz/seeds
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "family/main_form.h"
#include "platform/headless/headless.h"
#include "settings/keys.h"
#include "tests/memory_files.h"
#include "ui/application.h"
#include "ui/inifile.h"

namespace {

using zorplin::settings::kKeys;

void Check(bool ok) {
  if (!ok) std::abort();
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
  for (size_t i = 0; i < kKeys.size(); ++i) {
    bool same = std::string_view(kKeys[i].section) == k.section && std::string_view(kKeys[i].name) == k.name;
    if (!same)
      Check(ui::ReadProfileString(zorplin::testing::Ansi(), written, kKeys[i].section, kKeys[i].name) == before[i]);
  }
}

// The program starts on the file and the save at its end writes texts that
// every key reads back as its kind wants.
void Program(const std::string& file) {
  zorplin::testing::MemoryFiles files;
  zorplin::testing::TestSystem system(files);
  const std::string ini = "/fuzz/zorplin.ini";
  files.files[ini] = file;
  {
    platform::headless::Desktop desk(system);
    desk.SetTime(12, 0, 1, 230);
    ui::Application app(desk, {"/fuzz/zorplin"});
    app.title = "Zorplin";
    app.CreateForm<zorplin::TMainForm>()->Show();
    desk.Pump();
  }
  const std::string& saved = files.files[ini];
  if (!ui::ProfileText::Of(file).keepable) {
    Check(saved == file);
    return;
  }
  for (const auto& k : kKeys) {
    std::optional<std::string> v = ui::ReadProfileString(zorplin::testing::Ansi(), saved, k.section, k.name);
    Check(v.has_value());
    if (k.written != zorplin::settings::Kind::String) Check(ui::TryStrToInt(*v).has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  TextLayer(file, size > 0 ? data[0] : 0);
  Program(file);
  return 0;
}
