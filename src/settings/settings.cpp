// LoadSettings and SaveSettings of the parent window: the settings file
// beside the executable, read once for every key, written in one update.
#include <algorithm>
#include <array>
#include <new>
#include <string>

#include "family/main_form.h"
#include "settings/keys.h"
#include "ui/application.h"
#include "ui/exception.h"
#include "ui/inifile.h"

namespace zorplin {

namespace {

using settings::Key;
using settings::Kind;
using settings::Value;

// The keys in the order LoadSettings reads them.
constexpr auto kReadOrder = [] {
  std::array<const Key*, settings::kKeys.size()> order{};
  size_t n = 0;
  for (int step = 1; step <= static_cast<int>(settings::kKeys.size()); ++step)
    for (const Key& k : settings::kKeys)
      if (k.readStep == step) order[n++] = &k;
  return order;
}();
constexpr size_t kReadCount = static_cast<size_t>(
    std::count_if(settings::kKeys.begin(), settings::kKeys.end(), [](const Key& k) { return k.readStep != 0; }));

std::string AsText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return ui::IntToStr(std::get<int32_t>(v));
}

int32_t AsNumber(const Value& v) {
  if (const auto* n = std::get_if<int32_t>(&v)) return *n;
  return ui::TryStrToInt(std::get<std::string>(v)).value_or(0);
}

Value Read(const ui::IniFile& ini, const Key& k, const TMainForm& form) {
  Value def = k.fixedDefault != nullptr ? Value(std::string(k.fixedDefault)) : k.current(form);
  switch (k.read) {
    case Kind::String: return ini.ReadString(k.section, k.name, AsText(def));
    case Kind::Integer: return ini.ReadInteger(k.section, k.name, AsNumber(def));
    case Kind::Boolean: return ini.ReadBool(k.section, k.name, AsNumber(def) != 0) ? 1 : 0;
    // A colour that is no number is an error, never its default.
    case Kind::Colour: return ui::StrToInt(ini.ReadString(k.section, k.name, AsText(def)));
  }
  return def;
}

void Write(ui::IniFile& ini, const Key& k, const Value& v) {
  switch (k.written) {
    case Kind::String: ini.WriteString(k.section, k.name, std::get<std::string>(v)); break;
    case Kind::Boolean: ini.WriteBool(k.section, k.name, std::get<int32_t>(v) != 0); break;
    case Kind::Integer:
    case Kind::Colour: ini.WriteInteger(k.section, k.name, std::get<int32_t>(v)); break;
  }
}

}  // namespace

void TMainForm::LoadSettings() {
  // One reading for all the keys: a large file is read once, not once per key.
  ui::IniFile ini(IniFileName);
  settings::Loading loading{*this, ui::Font{}, {}};
  try {
    if (ini.Load() == ui::FileState::TooLarge) {
      // The program runs on its defaults, and the file stays as it is.
      keepSettingsFile_ = true;
      ui::App().ShowException(
          ui::EIniFileException(IniFileName + " は " + std::to_string(ui::FileStore::kMaxBytes >> 20) +
                                " MB を超えるため読み込めません。今回の変更はこのファイルに保存されません。"));
    }
    for (size_t i = 0; i < kReadCount; ++i) {
      const Key& k = *kReadOrder[i];
      k.apply(loading, Read(ini, k, *this));
    }
  } catch (const std::bad_alloc&) {
    // As a bad colour does, the load stops where it is; the file, which the
    // run did not get to know, is kept from the save.
    keepSettingsFile_ = true;
    ui::App().ShowException(ui::EIniFileException(
        IniFileName + " を読み込めません（メモリが足りません）。今回の変更はこのファイルに保存されません。"));
    return;
  }
  MarkAutoShuffle(ShuffleTimer->Enabled());
  ApplyLookToParent(loading.text, loading.font, loading.faceColor);
}

void TMainForm::SaveSettings() {
  // The keys go to the file in one replacement: a large file is written once,
  // not once per key, and a failure leaves it as it was.
  if (keepSettingsFile_) return;
  try {
    ui::IniFile ini(IniFileName);
    ini.BeginUpdate();
    for (const Key& k : settings::kKeys) Write(ini, k, k.current(*this));
    ini.UpdateFile();
  } catch (const std::bad_alloc&) {
    // Nothing was replaced; the box says which file stays as it was.
    throw ui::EIniFileException(IniFileName + " に書き込めません");
  }
}

}  // namespace zorplin
