#include <string>
#include <vector>

#include "tests/fixture.h"
#include "ui/input.h"

namespace zorplin::testing {
namespace {

// Places below: tests/vectors/geometry_vectors.py, "Family scenarios". At
// noon h * s = 0, so each placement is seeded by Left + Top alone.
constexpr Pos kParentStart{692, 91};
constexpr Pos kParentShuffled{146, 319};
constexpr Pos kCloneFirst{254, 405};
constexpr Pos kCloneAgain[] = {{98, 92}, {482, 6}, {346, 506}};

TEST_F(Family, ShuffleWithoutClonesPlacesTheParentAlone) {
  TMainForm& p = Start();
  ASSERT_EQ(PosOf(p), kParentStart);
  Choose(p, kShuffle);
  EXPECT_EQ(PosOf(Rec(p)), kParentShuffled);
  EXPECT_EQ(desk.NativeWindowCount(), 1u);
}

TEST_F(Family, HiddenFamilyIsShuffledAndShownAgainAtNewPlaces) {
  TMainForm& p = Start();
  MakeClones(2);
  ASSERT_EQ(PosOf(Clone(0)), kCloneFirst);
  ASSERT_EQ(PosOf(Clone(1)), kCloneFirst);

  Choose(p, kHideAll);
  EXPECT_TRUE(desk.ShownWindows("Zorplin Main").empty());
  EXPECT_TRUE(desk.ShownWindows("Zorplin Clone").empty());

  // The tray's menu shuffles the hidden windows too.
  ChooseFromTray(kShuffle);
  EXPECT_EQ(PosOf(Rec(p)), kParentShuffled);
  EXPECT_EQ(PosOf(Rec(Clone(0))), kCloneAgain[0]);
  EXPECT_EQ(PosOf(Rec(Clone(1))), kCloneAgain[0]);
  EXPECT_FALSE(Rec(p).shown);
  EXPECT_FALSE(Rec(Clone(0)).shown);

  // Finding the parent shows the family: every clone at a new place, the
  // parent where it was, the pointer at its centre.
  p.DetectMenuClick(nullptr);
  desk.Pump();
  EXPECT_TRUE(Rec(p).shown);
  EXPECT_EQ(PosOf(Rec(p)), kParentShuffled);
  EXPECT_EQ(desk.cursor, (ui::Point{146 + 25, 319 + 12}));
  EXPECT_EQ(desk.foreground, &p);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(Rec(Clone(i)).shown);
    EXPECT_EQ(PosOf(Rec(Clone(i))), kCloneAgain[1]);
  }
  desk.Advance(1650);
}

TEST_F(Family, ShuffleAndHideActOnTheWholeFamilyFromEveryMenu) {
  for (From from : {From::Parent, From::Task, From::Clone}) {
    SCOPED_TRACE(static_cast<int>(from));
    Restart();
    TMainForm& p = Start();
    MakeClones(2);
    ChooseFrom(from, kShuffle);
    EXPECT_EQ(PosOf(Rec(p)), kParentShuffled);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(PosOf(Rec(Clone(i))), kCloneAgain[0]) << i;
    ChooseFrom(from, kHideAll);
    EXPECT_FALSE(p.Visible());
    EXPECT_TRUE(desk.ShownWindows("Zorplin Main").empty());
    EXPECT_TRUE(desk.ShownWindows("Zorplin Clone").empty());
  }
}

TEST_F(Family, FindTheParentMovesThePointerToItsCentreRaisesItAndBlinks) {
  TMainForm& p = Start();
  MakeClones(2);
  p.SetBounds(301, 200, 51, 27);  // odd sizes halve toward zero: 25, 13
  p.Leave = true;
  desk.ChooseNext(kDetect);
  desk.Click(Clone(1), ui::MouseButton::Right, ui::ssShift);
  desk.Pump();
  EXPECT_EQ(desk.cursor, (ui::Point{326, 213}));
  EXPECT_EQ(desk.foreground, &p);
  EXPECT_GT(Rec(p).z, Rec(Clone(1)).z);
  EXPECT_TRUE(desk.TimerArmed(*p.BlinkTimer));

  // The pointer now lies over the face at client 24,12 (frame of 1), so the
  // next move makes the parent flee: X < 25 and Y < 13.
  ui::input::MouseMove(p, 0, desk.cursor);
  EXPECT_EQ(PosOf(p), (Pos{302, 201}));  // 301 + 25 - 24, 200 + 13 - 12

  desk.Advance(1650);
  EXPECT_FALSE(desk.TimerArmed(*p.BlinkTimer));
}

TEST_F(Family, APlaceTheWindowSystemChoseIsTheFormsAndIsNotSentBack) {
  TMainForm& p = Start();
  MakeClones(1);
  p.SetBounds(300, 200, 60, 30);
  desk.Pump();
  uint32_t updates = Rec(p).updates;
  // Moved by the window manager to 20, 70 (the desktop shows it there already).
  ui::input::WindowMoved(p, {20, 70});
  EXPECT_EQ(PosOf(p), (Pos{20, 70}));
  EXPECT_EQ(p.Width(), 60);
  EXPECT_EQ(Rec(p).updates, updates);
  // Finding the parent goes to where it is.
  desk.ChooseNext(kDetect);
  desk.Click(Clone(0), ui::MouseButton::Right, ui::ssShift);
  desk.Pump();
  EXPECT_EQ(desk.cursor, (ui::Point{50, 85}));
}

TEST_F(Family, BlinkAlternatesTenTimesThenRestoresTheColours) {
  TMainForm& p = Start();
  const ui::Color face = ui::Rgb(10, 20, 30), text = ui::Rgb(200, 100, 50);
  p.SetColor(face);
  p.SetFontColor(text);
  desk.Pump();
  p.DetectMenuClick(nullptr);
  struct Tick {
    int32_t countBefore;
    ui::Color face, text;
  } ticks[] = {
      {0, ui::clHighlightText, ui::clHighlight},
      {1, ui::clHighlight, ui::clHighlightText},
      {2, ui::clHighlightText, ui::clHighlight},
      {3, ui::clHighlight, ui::clHighlightText},
      {4, ui::clHighlightText, ui::clHighlight},
      {5, ui::clHighlight, ui::clHighlightText},
      {6, ui::clHighlightText, ui::clHighlight},
      {7, ui::clHighlight, ui::clHighlightText},
      {8, ui::clHighlightText, ui::clHighlight},
      {9, ui::clHighlight, ui::clHighlightText},
      {10, face, text},
  };
  int n = 0;
  for (const Tick& t : ticks) {
    ++n;
    SCOPED_TRACE(::testing::Message() << "tick " << n << " at " << n * 150 << " ms");
    EXPECT_EQ(p.BlinkCount, t.countBefore);
    desk.Advance(149);
    EXPECT_EQ(p.BlinkCount, t.countBefore);  // not a tick early
    desk.Advance(1);
    EXPECT_EQ(Rec(p).color, t.face);
    EXPECT_EQ(Rec(p).fontColor, t.text);
  }
  EXPECT_EQ(p.BlinkCount, 10);
  EXPECT_FALSE(desk.TimerArmed(*p.BlinkTimer));
  desk.Advance(1000);
  EXPECT_EQ(Rec(p).color, face);
  EXPECT_EQ(Rec(p).fontColor, text);
}

TEST_F(Family, BlinkRestartedMidwayEndsOnTheColoursBeforeTheFirst) {
  TMainForm& p = Start();
  p.StartBlink();
  desk.Advance(150);
  ASSERT_EQ(Rec(p).color, ui::clHighlightText);
  p.StartBlink();
  EXPECT_EQ(p.BlinkCount, 0);
  desk.Advance(11 * 150);
  EXPECT_FALSE(desk.TimerArmed(*p.BlinkTimer));
  EXPECT_EQ(Rec(p).color, ui::clBtnFace);
  EXPECT_EQ(Rec(p).fontColor, ui::clWindowText);
}

TEST_F(Family, AutoShuffleMarksAgreeOnEveryMenuWhicheverMenuToggles) {
  struct Case {
    From on, off;
  } cases[] = {{From::Parent, From::Task}, {From::Task, From::Clone}, {From::Clone, From::Parent}};
  TMainForm& p = Start();
  MakeClones(2);
  auto toggle = [&](From from) { ChooseFrom(from, kAutoShuffle); };
  auto expectAll = [&](bool on) {
    EXPECT_EQ(p.AutoShuffleMenu->checked, on);
    EXPECT_EQ(p.AutoShuffleTaskMenu->checked, on);
    for (size_t i = 0; i < p.CloneCount(); ++i) EXPECT_EQ(MenuShowsChecked(Clone(i), kAutoShuffle), on) << i;
    EXPECT_EQ(p.ShuffleTimer->Enabled(), on);
    EXPECT_EQ(desk.TimerArmed(*p.ShuffleTimer), on);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "on from " << int(c.on) << ", off from " << int(c.off));
    toggle(c.on);
    expectAll(true);
    // The next menu to open shows the mark.
    Choose(Clone(0), "");
    EXPECT_TRUE(desk.menus.back().Find(kAutoShuffle)->checked);
    toggle(c.off);
    expectAll(false);
  }
  // A clone made while it is on shows the mark from the start.
  toggle(From::Parent);
  MakeClones(1);
  EXPECT_TRUE(MenuShowsChecked(Clone(2), kAutoShuffle));
  toggle(From::Parent);
  expectAll(false);
}

TEST_F(Family, AutoShuffleWithoutClonesChangesTheParentItemsAndTheTimer) {
  TMainForm& p = Start();
  Choose(p, kAutoShuffle);
  EXPECT_TRUE(p.AutoShuffleMenu->checked);
  EXPECT_TRUE(p.AutoShuffleTaskMenu->checked);
  EXPECT_TRUE(desk.TimerArmed(*p.ShuffleTimer));
  Choose(p, kAutoShuffle);
  EXPECT_FALSE(desk.TimerArmed(*p.ShuffleTimer));
}

TEST_F(Family, ShuffleTimerShufflesTheFamilyOnEveryTick) {
  // Started at 12:00:00.120 (h = 12, s = 0); the first tick comes at
  // 12:00:10.120 (h = 12, s = 10, h * s = 120). Expected values:
  // tests/vectors/geometry_vectors.py, "Shuffle timer".
  desk.SetTime(12, 0, 0, 120);
  TMainForm& p = Start();
  MakeClones(1);
  ASSERT_EQ(PosOf(p), kParentStart);
  ASSERT_EQ(PosOf(Clone(0)), kCloneFirst);
  Choose(p, kAutoShuffle);
  desk.Advance(9999);
  EXPECT_EQ(PosOf(p), kParentStart);
  desk.Advance(1);
  EXPECT_EQ(PosOf(Rec(p)), (Pos{758, 3}));
  EXPECT_EQ(PosOf(Rec(Clone(0))), (Pos{710, 115}));
  EXPECT_TRUE(desk.TimerArmed(*p.ShuffleTimer));
  Choose(p, kAutoShuffle);
}

TEST_F(Family, TimerTicksWhileAMenuIsOpenAndTheCloneClosesAfterwards) {
  TMainForm& p = Start();
  MakeClones(3);
  std::vector<TCloneForm*> made = Clones();
  Choose(p, kAutoShuffle);
  // The menu stays open for the timer's whole interval.
  desk.ChooseNext(kCloseThis, 10000);
  desk.Click(*made[1], ui::MouseButton::Right);
  EXPECT_EQ(PosOf(Rec(p)), kParentShuffled);
  EXPECT_EQ(p.CloneCount(), 3u);  // the command runs once the menu is closed
  desk.Pump();
  ASSERT_EQ(p.CloneCount(), 2u);
  EXPECT_EQ(Clones(), (std::vector<TCloneForm*>{made[0], made[2]}));
  EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2}));
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(PosOf(Rec(Clone(i))), kCloneAgain[0]);
  EXPECT_EQ(desk.NativeWindowCount(), 3u);
  EXPECT_TRUE(desk.TimerArmed(*p.ShuffleTimer));
  Choose(p, kAutoShuffle);
}

TEST_F(Family, TrayMenuShowsHideAndItsSeparatorOnlyWhileTheParentIsVisible) {
  TMainForm& p = Start();
  MakeClones(1);
  // Opening either of the parent's menus sets the tray menu's two items.
  for (ui::PopupMenu* opened : {p.TaskMenu, p.PopupMenu}) {
    for (bool visible : {true, false, true}) {
      SCOPED_TRACE(::testing::Message() << opened->Name() << ", visible " << visible);
      p.SetAllVisible(visible);
      opened->Popup(1000, 700);
      EXPECT_EQ(p.HideTaskMenu->visible, visible);
      EXPECT_EQ(p.Sep1->visible, visible);
      const auto& shown = desk.menus.back();
      if (opened == p.TaskMenu) {
        EXPECT_EQ(shown.Find(kHideAll) != nullptr, visible);
        EXPECT_EQ(shown.Find("-") != nullptr, visible);
        EXPECT_NE(shown.Find(kShuffle), nullptr);
      } else {
        // The parent's own menu always offers hiding.
        EXPECT_NE(shown.Find(kHideAll), nullptr);
        EXPECT_TRUE(p.MinimizeMenu->visible);
      }
    }
  }
}

}  // namespace
}  // namespace zorplin::testing
