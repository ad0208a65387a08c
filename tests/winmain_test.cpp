#include "app/winmain.h"

#include <string>

#include "tests/fixture.h"
#include "tests/memory_files.h"
#include "tests/temp_folder.h"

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

TEST_F(WinMainTest, RunsUntilTheParentClosesThenLetsTheGuardGo) {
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
  EXPECT_TRUE(Guard()->Acquire(kInstanceMutexName));
}

TEST_F(WinMainTest, TheEnvironmentMayLowerTheWindowCapButNeverRaiseIt) {
  struct Case {
    const char* value;  // nullptr: unset
    size_t cap;
  };
  for (const Case& c : {Case{nullptr, 10000}, Case{"5", 5}, Case{"9999", 9999}, Case{"10001", 10000}, Case{"0", 10000},
                        Case{"-3", 10000}, Case{"7x", 10000}, Case{"", 10000}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value != nullptr) system.environment["ZORPLIN_WINDOW_CAP"] = c.value;
    auto guard = Guard();
    desk.steps.push_back([&] { Choose(MainForm(), kCloseAll); });
    EXPECT_EQ(WinMain(*app, *guard), 0);
    EXPECT_EQ(app->windowCap, c.cap);
    system.environment.clear();
    Restart();
    app->title.clear();
    app->helpFile.clear();
  }
}

}  // namespace
}  // namespace zorplin::testing
