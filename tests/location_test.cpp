// Where the settings file and the help file are: beside the executable for a
// copy that was not installed, the user's settings folder and the install's
// data folder for an installed one; and how the POSIX system tells the two
// apart and finds the user's folder.
#include "settings/location.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/posix/posix.h"
#include "tests/fixture.h"
#include "tests/temp_folder.h"

namespace zorplin::testing {
namespace {

constexpr const char* kBeside = "/opt/zorplin/zorplin.ini";
constexpr const char* kUsers = "/home/user/.config/zorplin/zorplin.ini";

std::string Cp932(std::string_view utf8) { return Ansi().ToAnsi(utf8); }

TEST_F(Family, ACopyNotInstalledKeepsItsFilesBesideTheExecutable) {
  files.files[kBeside] = Cp932("[Fonts]\r\nText=テスト\r\n");
  files.files[kUsers] = Cp932("[Fonts]\r\nText=他\r\n");
  TMainForm& p = Start();
  EXPECT_EQ(system.asked, (std::vector<std::string>{"/opt/zorplin/zorplin Zorplin"}));
  EXPECT_EQ(p.IniFileName, kBeside);
  EXPECT_EQ(p.helpFile, "/opt/zorplin/zorplin.hlp");
  EXPECT_EQ(p.Button->Caption(), "テスト");
}

TEST_F(Family, AnInstalledCopyKeepsItsSettingsInTheUsersFolderAndItsHelpInTheDataFolder) {
  system.installedData = "/usr/share/zorplin/";
  NewApplication({"/usr/bin/zorplin"});
  files.files[kUsers] = Cp932("[Fonts]\r\nText=テスト\r\n");
  files.files["/usr/bin/zorplin.ini"] = Cp932("[Fonts]\r\nText=他\r\n");
  TMainForm& p = Start();
  EXPECT_EQ(p.IniFileName, kUsers);
  EXPECT_EQ(p.helpFile, "/usr/share/zorplin/zorplin.hlp");
  EXPECT_EQ(p.Button->Caption(), "テスト");
  Choose(p, kHelp);
  ASSERT_FALSE(desk.helps.empty());
  EXPECT_EQ(desk.helps.back().file, "/usr/share/zorplin/zorplin.hlp");
  app.reset();
  parent = nullptr;
  EXPECT_TRUE(desk.boxes.empty());
  // The file is written back where it was read, in its code page; the
  // install folder is left alone.
  EXPECT_NE(files.files[kUsers].find(Cp932("Text=テスト\r\n")), std::string::npos);
  EXPECT_NE(files.files[kUsers].find("Version=" ZORPLIN_VERSION), std::string::npos);
  EXPECT_EQ(files.files["/usr/bin/zorplin.ini"], Cp932("[Fonts]\r\nText=他\r\n"));
  EXPECT_EQ(files.files.count(kBeside), 0u);
}

TEST_F(Family, AnInstalledCopyWithoutAUserFolderFallsBackBesideTheExecutable) {
  system.installedData = "/usr/share/zorplin/";
  system.settingsFolder.clear();
  NewApplication({"/usr/bin/zorplin"});
  TMainForm& p = Start();
  EXPECT_EQ(p.IniFileName, "/usr/bin/zorplin.ini");
  EXPECT_EQ(p.helpFile, "/usr/share/zorplin/zorplin.hlp");
}

// The box that says the settings could not be written at the end runs a loop
// in which the auto-shuffle timer still ticks, after the family is gone.
TEST_F(Family, AutoShuffleTicksHarmlesslyWhileTheBoxOfAFailedSaveIsOpen) {
  TMainForm& p = Start();
  MakeClones(2);
  Choose(p, kAutoShuffle);
  ASSERT_TRUE(p.ShuffleTimer->Enabled());
  files.writesLeft = 0;
  bool ticked = false;
  desk.whileBoxOpen = [&] {
    desk.Advance(25000);
    ticked = true;
  };
  app.reset();
  parent = nullptr;
  desk.whileBoxOpen = nullptr;
  EXPECT_TRUE(ticked);
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, std::string(kBeside) + " に書き込めません");
}

// Sets a variable of this process for one test and puts it back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PosixSystem, AnInstalledCopyIsTheOneWithTheMarkerInItsDataFolder) {
  TempFolder prefix("zorplin-prefix-");
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share/zorplin");
  const std::string exe = (prefix / "bin/zorplin").string();
  platform::posix::System system{"zorplin"};
  EXPECT_EQ(system.InstalledDataFolder(exe, "Zorplin"), std::nullopt) << "a data folder alone is no marker";
  std::filesystem::create_directory(prefix / "share/zorplin/installed");
  EXPECT_EQ(system.InstalledDataFolder(exe, "Zorplin"), std::nullopt) << "a folder is no marker";
  std::filesystem::remove(prefix / "share/zorplin/installed");
  Spit(prefix / "share/zorplin/installed", "");
  EXPECT_EQ(system.InstalledDataFolder(exe, "Zorplin"), (prefix / "share/zorplin/").string());
  // A copy of the executable elsewhere is not installed.
  EXPECT_EQ(system.InstalledDataFolder((prefix / "share/zorplin/zorplin").string(), "Zorplin"), std::nullopt);
  EXPECT_EQ(system.InstalledDataFolder("zorplin", "Zorplin"), std::nullopt);
}

TEST(PosixSystem, TheUsersSettingsFolderFollowsXdgConfigHomeAndIsMadePrivate) {
  TempFolder home("zorplin-home-");
  const std::string h = home.path().string();
  platform::posix::System system{"zorplin"};
  struct Case {
    const char* what;
    std::optional<std::string> xdg;
    std::string folder;
  } cases[] = {
      {"unset", std::nullopt, h + "/.config/zorplin/"},
      {"empty", std::string(), h + "/.config/zorplin/"},
      {"relative, which is ignored", std::string("conf"), h + "/.config/zorplin/"},
      {"absolute, with a trailing slash", h + "/xdg/deep/", h + "/xdg/deep/zorplin/"},
  };
  ScopedVariable homeVar("HOME", h.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg ? c.xdg->c_str() : nullptr);
    EXPECT_EQ(system.UserSettingsFolder("Zorplin"), c.folder);
    struct stat st;
    ASSERT_EQ(stat(c.folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  // A folder that is there already is taken as it is.
  chmod((h + "/.config/zorplin").c_str(), 0755);
  ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(system.UserSettingsFolder("Zorplin"), h + "/.config/zorplin/");
  struct stat st;
  ASSERT_EQ(stat((h + "/.config/zorplin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

}  // namespace
}  // namespace zorplin::testing
