#pragma once
// What the command line asks for before the program starts: the usage text
// or the version, printed without a display and without the instance guard.
#include <string>
#include <vector>

namespace zorplin {

enum class Request { Run, Usage, Version };

// "--help" and "--version" anywhere after the program's name (the first one
// counts); everything else, "/?" and "-?" included, leaves the program to run.
Request CommandLineRequest(const std::vector<std::string>& args);

// userSettingsFile: where this platform's installed copy keeps the settings
// file, as a user would write it.
std::string UsageText(const std::string& userSettingsFile);
std::string VersionText();

}  // namespace zorplin
