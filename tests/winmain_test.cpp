#include "app/winmain.h"

#include <string>

#include "tests/fixture.h"
#include "tests/memory_files.h"
#include "tests/temp_folder.h"
#include "ui/input.h"

namespace zorplin::testing {
namespace {

class WinMainTest : public Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    // Start-up sets these itself.
    app->title.clear();
    app->helpFile.clear();
  }
  std::unique_ptr<ui::InstanceGuard> Guard() { return NewHostGuard(temp.path().string()); }

  TempFolder temp{"zorplin-winmain-"};
};

TEST_F(WinMainTest, SecondStartEndsAtOnceWithCodeOne) {
  auto running = Guard();
  ASSERT_TRUE(running->Acquire(kInstanceMutexName));
  auto guard = Guard();
  EXPECT_EQ(WinMain(*app, *guard), 1);
  EXPECT_EQ(app->MainForm(), nullptr);
  EXPECT_EQ(desk.created, 0u);
  EXPECT_TRUE(app->title.empty());
  // The first instance still holds its guard.
  EXPECT_FALSE(Guard()->Acquire(kInstanceMutexName));
}

TEST_F(WinMainTest, RunsUntilTheParentClosesAndKeepsTheGuardUntilTheSettingsAreWritten) {
  auto guard = Guard();
  bool heldWhileRunning = false;
  size_t shownWhileRunning = 0;
  // What the user does while the loop runs.
  desk.steps.push_back([&] {
    shownWhileRunning = desk.ShownWindows("Zorplin Main").size();
    heldWhileRunning = !Guard()->Acquire(kInstanceMutexName);
    MainForm().Increment = 3;
    desk.Click(MainForm());
  });
  desk.steps.push_back([&] { Choose(MainForm(), kCloseAll); });

  EXPECT_EQ(WinMain(*app, *guard), 0);
  EXPECT_EQ(shownWhileRunning, 1u);
  EXPECT_TRUE(heldWhileRunning);
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(app->title, "Zorplin");
  EXPECT_EQ(app->helpFile, "Zorplin.hlp");
  // The clones went before the loop ended; the parent goes with the application.
  EXPECT_EQ(MainForm().CloneCount(), 0u);
  EXPECT_EQ(desk.NativeWindowCount(), 1u);
  EXPECT_TRUE(desk.steps.empty());
  // The parent, which writes the settings as it goes, still stands: a new start
  // would read the old file.
  EXPECT_FALSE(Guard()->Acquire(kInstanceMutexName));
  EXPECT_EQ(files.files.count("/opt/zorplin/zorplin.ini"), 0u);
  app.reset();
  EXPECT_NE(files.files["/opt/zorplin/zorplin.ini"].find("Increment=3"), std::string::npos);
  guard->Release();
  EXPECT_TRUE(Guard()->Acquire(kInstanceMutexName));
}

TEST_F(WinMainTest, TheCapIsThePlatformsUnlessTheEnvironmentSetsOneUpToTheProgramsOwn) {
  struct Case {
    size_t platform;    // the desktop's window limit
    const char* value;  // nullptr: unset
    size_t cap;
  };
  const size_t none = SIZE_MAX;
  for (const Case& c :
       {Case{none, nullptr, 10000}, Case{none, "5", 5}, Case{none, "9999", 9999}, Case{none, "10001", 10000},
        Case{none, "0", 10000}, Case{none, "-3", 10000}, Case{none, "7x", 10000}, Case{none, "", 10000},
        Case{3000, nullptr, 3000}, Case{3000, "12", 12}, Case{3000, "5000", 5000}, Case{3000, "10000", 10000},
        Case{3000, "10001", 3000}, Case{3000, "-1", 3000}, Case{20000, nullptr, 10000}}) {
    SCOPED_TRACE(std::to_string(c.platform) + ", " + (c.value ? c.value : "(unset)"));
    desk.windowLimit = c.platform;
    Restart();
    app->title.clear();
    app->helpFile.clear();
    if (c.value != nullptr) system.environment["ZORPLIN_WINDOW_CAP"] = c.value;
    auto guard = Guard();
    desk.steps.push_back([&] { Choose(MainForm(), kCloseAll); });
    EXPECT_EQ(WinMain(*app, *guard), 0);
    EXPECT_EQ(app->windowCap, c.cap);
    system.environment.clear();
  }
  desk.windowLimit = SIZE_MAX;
  Restart();
}

TEST_F(WinMainTest, TheSessionsEndClosesEverythingAndSavesEvenFromADialog) {
  auto guard = Guard();
  desk.steps.push_back([&] {
    MainForm().Increment = 3;
    desk.Click(MainForm());
  });
  desk.steps.push_back([&] {
    desk.Then([&] { ui::input::EndSession(); });
    Choose(MainForm(), kOptions);
  });
  EXPECT_EQ(WinMain(*app, *guard), 0);
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(MainForm().CloneCount(), 0u);
  EXPECT_EQ(app->ModalForm(), nullptr);
  EXPECT_TRUE(desk.steps.empty());
  app.reset();
  // The parent's settings, written as it went.
  EXPECT_NE(files.files["/opt/zorplin/zorplin.ini"].find("Increment=3"), std::string::npos);
}

}  // namespace
}  // namespace zorplin::testing
