#include "app/command_line.h"

#include <gtest/gtest.h>

namespace zorplin::testing {
namespace {

TEST(CommandLine, HelpAndVersionAnywhereEndTheProgramOthersLetItRun) {
  struct Case {
    std::vector<std::string> args;
    Request request;
  } cases[] = {
      {{"zorplin"}, Request::Run},
      {{}, Request::Run},
      {{"zorplin", "/?"}, Request::Run},
      {{"zorplin", "-?"}, Request::Run},
      {{"zorplin", "-h"}, Request::Run},
      {{"zorplin", "--HELP"}, Request::Run},
      {{"zorplin", "--help"}, Request::Usage},
      {{"zorplin", "--version"}, Request::Version},
      {{"zorplin", "/?", "--version"}, Request::Version},
      {{"zorplin", "--version", "--help"}, Request::Version},
      {{"zorplin", "x", "--help", "--version"}, Request::Usage},
      // The program's own name is no argument.
      {{"--help"}, Request::Run},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(CommandLineRequest(c.args), c.request);
  }
}

TEST(CommandLine, TheUsageNamesEveryOptionAndWhereTheSettingsAre) {
  std::string usage = UsageText("~/.config/zorplin/zorplin.ini");
  for (const char* part : {"/?", "-?", "--help", "--version", "~/.config/zorplin/zorplin.ini", "zorplin.ini"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  EXPECT_EQ(VersionText(), "Zorplin " ZORPLIN_VERSION "\n");
}

}  // namespace
}  // namespace zorplin::testing
