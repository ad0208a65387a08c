#pragma once
// Where the program keeps its settings file and finds its help file.
#include <string>

#include "family/main_form.h"
#include "ui/application.h"

namespace zorplin::settings {

// The name the platform files the program under (install folders, the user's
// settings folder).
inline constexpr const char* kProgramName = "Zorplin";

struct Locations {
  bool installed = false;
  std::string iniFile;
  std::string helpFile;
};

// A copy that was not installed keeps both beside the executable, with its
// base name. An installed copy cannot count on writing where it was installed
// (and should not, for root either), so its settings live in the user's own
// folder, whoever runs it; its help file lies in the install's data folder.
Locations Locate(ui::Application& app);

// The parent's files, where Locate finds them: what its creator hands it.
TMainForm::Files MainFormFiles(ui::Application& app);

}  // namespace zorplin::settings
