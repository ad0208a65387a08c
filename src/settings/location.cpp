#include "settings/location.h"

#include <optional>

#include "ui/system.h"

namespace zorplin::settings {

Locations Locate(ui::Application& app) {
  std::string exe = app.ExeName();
  std::optional<std::string> data = app.System().InstalledDataFolder(exe, kProgramName);
  if (!data) return {false, ui::ChangeFileExt(exe, ".ini"), ui::ChangeFileExt(exe, ".hlp")};
  std::string folder = app.System().UserSettingsFolder(kProgramName);
  // A user without a home of their own is left with the place every other
  // copy uses; a failing write then says where it was.
  std::string ini = folder.empty() ? ui::ChangeFileExt(exe, ".ini") : folder + "zorplin.ini";
  return {true, ini, *data + "zorplin.hlp"};
}

TMainForm::Files MainFormFiles(ui::Application& app) {
  Locations where = Locate(app);
  return {std::move(where.iniFile), std::move(where.helpFile)};
}

}  // namespace zorplin::settings
