#include <string>
#include <vector>

#include "tests/fixture.h"

namespace zorplin::testing {
namespace {

enum class CloseBy { Menu, WindowManager };

TEST_F(Family, ClonesAreTaggedByPositionAndRenumberedWhenOneCloses) {
  struct Case {
    const char* name;
    CloseBy by;
    size_t position;
    std::vector<size_t> survivors;  // original positions, in list order
  } cases[] = {
      {"middle clone from its menu", CloseBy::Menu, 1, {0, 2}},
      {"middle clone by the window manager", CloseBy::WindowManager, 1, {0, 2}},
      {"oldest clone from its menu", CloseBy::Menu, 0, {1, 2}},
      {"oldest clone by the window manager", CloseBy::WindowManager, 0, {1, 2}},
      {"newest clone from its menu", CloseBy::Menu, 2, {0, 1}},
  };
  TMainForm& p = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeClones(3);
    ASSERT_EQ(Tags(), (std::vector<int32_t>{1, 2, 3}));
    std::vector<TCloneForm*> made = Clones();
    TCloneForm* closing = made[c.position];

    if (c.by == CloseBy::Menu) {
      desk.ChooseNext(kCloseThis);
      desk.Click(*closing, ui::MouseButton::Right);
      app->RunPosted();  // one turn of the loop: the command, not yet the release
    } else {
      desk.RequestClose(*closing);
    }

    ASSERT_EQ(p.CloneCount(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(&Clone(i), made[c.survivors[i]]) << "position " << i;
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2}));
    // Released, not hidden: it stays on screen until the loop frees it.
    EXPECT_TRUE(closing->Released());
    EXPECT_TRUE(closing->Visible());
    EXPECT_EQ(desk.NativeWindowCount(), 4u);
    desk.Pump();
    EXPECT_EQ(desk.NativeWindowCount(), 3u);
    EXPECT_EQ(desk.ShownWindows("Zorplin Clone").size(), 2u);

    desk.RequestClose(Clone(0));
    desk.RequestClose(Clone(0));
    desk.Pump();
    ASSERT_EQ(desk.NativeWindowCount(), 1u);
  }
}

TEST_F(Family, ClosingTheParentReleasesEveryCloneAndEndsTheLoop) {
  struct Case {
    int clones;
    CloseBy by;
  } cases[] = {{3, CloseBy::Menu},
               {4, CloseBy::Menu},
               {3, CloseBy::WindowManager},
               {4, CloseBy::WindowManager},
               {0, CloseBy::Menu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clones << " clones, by "
                                      << (c.by == CloseBy::Menu ? "menu" : "window manager"));
    Restart();  // closing the parent ends the program
    TMainForm& p = Start();
    MakeClones(c.clones);
    if (c.by == CloseBy::Menu) {
      Choose(p, kCloseAll);
    } else {
      desk.RequestClose(p);
      desk.Pump();
    }

    EXPECT_EQ(p.CloneCount(), 0u);
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(desk.NativeWindowCount(), 1u);
    EXPECT_TRUE(desk.ShownWindows("Zorplin Clone").empty());
  }
}

TEST_F(Family, CloneKeepsTheParentsHelpFile) {
  TMainForm& p = Start();
  MakeClones(1);
  EXPECT_EQ(p.helpFile, "/opt/zorplin/zorplin.hlp");
  EXPECT_EQ(Clone(0).helpFile, p.helpFile);
}

// The window system refuses windows beyond the cap. The press ends at the
// first refusal; what it made before stays.
TEST_F(Family, WindowCapEndsThePressWithOneBoxAndTheProgramGoesOn) {
  for (int32_t mode : {0, 1}) {  // measured first, or created only when shown
    SCOPED_TRACE(mode);
    Restart();
    app->windowCap = 5;
    TMainForm& p = Start();
    p.SizeOption = mode;
    p.Increment = 2000000000;

    desk.Press(p, ui::MouseButton::Left, 0, {5, 5});
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].caption, "Zorplin");
    EXPECT_EQ(desk.boxes[0].icon, ui::BoxIcon::Error);
    EXPECT_FALSE(desk.boxes[0].text.empty());
    // The parent and four clones, every one in the list complete.
    ASSERT_EQ(p.CloneCount(), 4u);
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2, 3, 4}));
    for (size_t i = 0; i < p.CloneCount(); ++i) {
      EXPECT_TRUE(Clone(i).HandleAllocated());
      EXPECT_TRUE(Rec(Clone(i)).shown) << "clone " << i;
    }
    EXPECT_EQ(desk.NativeWindowCount(), 5u);
    EXPECT_EQ(desk.ShownWindows("Zorplin Clone").size(), 4u);
    desk.Release(p, ui::MouseButton::Left, 0, {5, 5});
    EXPECT_EQ(Face(p).bevel, ui::Bevel::Raised);

    // Closing one makes room for one more.
    desk.RequestClose(Clone(1));
    desk.Pump();
    p.Increment = 1;
    desk.Click(p);
    EXPECT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(p.CloneCount(), 4u);
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(Rec(Clone(3)).shown);
  }
}

// Input that comes in an order the user would not expect.
TEST_F(Family, CloseOfAnAlreadyReleasedCloneRemovesNoOther) {
  TMainForm& p = Start();
  MakeClones(3);
  std::vector<TCloneForm*> made = Clones();
  // The menu's close command is queued; the window manager's close comes
  // in before the loop gets to it.
  desk.ChooseNext(kCloseThis);
  desk.Click(*made[0], ui::MouseButton::Right);
  desk.RequestClose(*made[0]);
  desk.RequestClose(*made[0]);
  desk.Pump();
  ASSERT_EQ(p.CloneCount(), 2u);
  EXPECT_EQ(Clones(), (std::vector<TCloneForm*>{made[1], made[2]}));
  EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(desk.NativeWindowCount(), 3u);
}

TEST_F(Family, CloneReleasedWhileItsOwnMenuIsOpenGoesOnceTheMenuHasClosed) {
  TMainForm& p = Start();
  MakeClones(3);
  TCloneForm* closing = &Clone(1);
  Choose(p, kAutoShuffle);
  // Its close command is queued; before the loop runs it, Esc opens the
  // clone's menu, which stays open while the shuffle timer ticks. The loop
  // inside the menu runs the close and comes to the release.
  desk.ChooseNext(kCloseThis);
  desk.Click(*closing, ui::MouseButton::Right);
  desk.ChooseNext(kShuffle, 10000);
  desk.Key(*closing, ui::VK_ESCAPE);
  EXPECT_TRUE(closing->Released());
  EXPECT_EQ(p.CloneCount(), 2u);
  EXPECT_EQ(desk.NativeWindowCount(), 4u);
  desk.Pump();
  EXPECT_EQ(desk.NativeWindowCount(), 3u);
  EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2}));
  // The shuffle chosen in that menu still ran, after the timer's: from
  // 254,405 to 98,92 and on to 482,6 (tests/vectors/geometry_vectors.py).
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(PosOf(Rec(Clone(i))), (Pos{482, 6}));
  Choose(p, kAutoShuffle);
  EXPECT_FALSE(desk.TimerArmed(*p.ShuffleTimer));
}

TEST_F(Family, InputToAReleasedCloneIsDropped) {
  TMainForm& p = Start();
  MakeClones(2);
  TCloneForm* going = &Clone(0);
  desk.RequestClose(*going);
  desk.Press(*going, ui::MouseButton::Left, 0, {5, 5});
  desk.Key(*going, ui::VK_SPACE);
  desk.Release(*going, ui::MouseButton::Right, 0, {5, 5});
  EXPECT_EQ(p.CloneCount(), 1u);
  EXPECT_EQ(going->Button->BevelOuter(), ui::Bevel::Raised);
  EXPECT_TRUE(desk.menus.empty());
  desk.Pump();
  EXPECT_EQ(desk.NativeWindowCount(), 2u);
}

// A big family's clones mostly never open their menu: its items are made the
// first time it opens, once, and whole.
TEST_F(Family, AClonesMenuItemsAreMadeWhenItsMenuFirstOpens) {
  Start();
  MakeClones(2);
  EXPECT_TRUE(Clone(0).PopupMenu->items.empty());
  EXPECT_TRUE(Clone(1).PopupMenu->items.empty());
  const std::vector<std::string> whole = {kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, "-", kHideAll, kCloseThis};
  for (int opening = 0; opening < 2; ++opening) {
    Choose(Clone(1), "");
    ASSERT_FALSE(desk.menus.empty());
    EXPECT_EQ(desk.menus.back().Captions(), whole);
    EXPECT_EQ(Clone(1).PopupMenu->items.size(), 9u);
  }
  EXPECT_TRUE(Clone(0).PopupMenu->items.empty());
}

}  // namespace
}  // namespace zorplin::testing
