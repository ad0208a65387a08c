#include <string>

#include "tests/fixture.h"

namespace zorplin::testing {
namespace {

using ui::MouseButton;

TEST_F(Family, PressRecordsTheAnchorAndOnlyAPlainLeftPressMakesClones) {
  struct Case {
    bool onClone;
    MouseButton button;
    ui::ShiftState shift;
    // Expected for a left press without Shift; Ctrl does not count against it. Such a press both
    // lowers the face and makes clones.
    bool lowers;
  } cases[] = {
      {false, MouseButton::Left, 0, true},
      {false, MouseButton::Left, ui::ssShift, false},
      {false, MouseButton::Middle, 0, false},
      {false, MouseButton::Right, 0, false},
      {false, MouseButton::Left, ui::ssCtrl, true},
      {true, MouseButton::Left, 0, true},
      {true, MouseButton::Left, ui::ssShift, false},
      {true, MouseButton::Middle, 0, false},
      {true, MouseButton::Right, ui::ssShift, false},
  };
  TMainForm& p = Start();
  MakeClones(1);
  p.Increment = 3;
  int anchor = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.onClone ? "clone" : "parent") << ", button " << static_cast<int>(c.button)
                                      << ", shift " << c.shift);
    ui::Form& target = c.onClone ? static_cast<ui::Form&>(Clone(0)) : p;
    ui::Panel& face = c.onClone ? *Clone(0).Button : *p.Button;
    size_t before = p.CloneCount();
    ++anchor;  // a new press point each time, so a stale anchor shows
    desk.Press(target, c.button, c.shift, {anchor, anchor + 1});

    int32_t ax = c.onClone ? Clone(0).DragAnchorX : p.DragAnchorX;
    int32_t ay = c.onClone ? Clone(0).DragAnchorY : p.DragAnchorY;
    EXPECT_EQ(ax, anchor);
    EXPECT_EQ(ay, anchor + 1);
    // Increment is 3, so a lowering press adds 3 to the parent's count, also when a clone was
    // pressed.
    EXPECT_EQ(p.CloneCount(), before + (c.lowers ? 3 : 0));
    EXPECT_EQ(Face(target).bevel, c.lowers ? ui::Bevel::Lowered : ui::Bevel::Raised);
    desk.Release(target, c.button, c.shift, {anchor, anchor + 1});
    EXPECT_EQ(face.BevelOuter(), ui::Bevel::Raised);
    EXPECT_EQ(Face(target).bevel, ui::Bevel::Raised);
  }
}

// The press is a plain left one in each case, so the face is down whatever button or shift state
// the release then reports.
TEST_F(Family, AnyReleaseRaisesTheFace) {
  struct Case {
    bool onClone;
    MouseButton button;
    ui::ShiftState shift;
  } cases[] = {
      {false, MouseButton::Middle, 0}, {false, MouseButton::Left, ui::ssShift}, {false, MouseButton::Right, 0},
      {true, MouseButton::Middle, 0},  {true, MouseButton::Left, ui::ssShift},  {true, MouseButton::Right, 0},
  };
  TMainForm& p = Start();
  MakeClones(1);
  p.Increment = 0;  // the press lowers the face and makes nothing
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.onClone ? "clone" : "parent") << ", button " << static_cast<int>(c.button)
                                      << ", shift " << c.shift);
    ui::Form& target = c.onClone ? static_cast<ui::Form&>(Clone(0)) : p;
    desk.Press(target, MouseButton::Left, 0, {5, 5});
    ASSERT_EQ(Face(target).bevel, ui::Bevel::Lowered);
    desk.Release(target, c.button, c.shift, {5, 5});
    EXPECT_EQ(Face(target).bevel, ui::Bevel::Raised);
  }
  // A release with no press before it changes nothing else.
  desk.Release(p, MouseButton::Left, 0, {5, 5});
  EXPECT_EQ(Face(p).bevel, ui::Bevel::Raised);
  EXPECT_EQ(p.CloneCount(), 1u);
}

TEST_F(Family, APressOfManyClonesPutsEachOnTheScreenBeforeMakingTheNext) {
  TMainForm& p = Start();
  p.Increment = 4;
  desk.Click(p);
  ASSERT_EQ(p.CloneCount(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const auto* r = desk.Window(Clone(i));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shownWhenMade, i + 1) << "clone " << i;  // the parent and the clones before it
    EXPECT_TRUE(r->shown);
  }
}

// These two keys ignore Increment: with 3, 0 or -5 the count grows by one.
TEST_F(Family, SpaceAndEnterMakeOneCloneWhateverTheIncrement) {
  struct Case {
    // VK_SPACE + 256 in the table has the same low byte as the space key, so code that compared
    // just eight bits would make a clone there.
    uint16_t key;
    int32_t increment;
    size_t made;
  } cases[] = {
      {ui::VK_SPACE, 3, 1}, {ui::VK_RETURN, 3, 1}, {ui::VK_SPACE, 0, 1},       {ui::VK_RETURN, -5, 1},
      {'A', 3, 0},          {ui::VK_TAB, 3, 0},    {ui::VK_SPACE + 256, 3, 0},
  };
  TMainForm& p = Start();
  MakeClones(1);
  for (const Case& c : cases) {
    for (bool onClone : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "key " << c.key << ", increment " << c.increment << " on "
                                        << (onClone ? "clone" : "parent"));
      p.Increment = c.increment;
      ui::Form& target = onClone ? static_cast<ui::Form&>(Clone(0)) : p;
      size_t before = p.CloneCount();
      desk.Key(target, c.key);
      EXPECT_EQ(p.CloneCount(), before + c.made);
      // Unlike a plain left press, a key leaves the face raised, with no release needed.
      EXPECT_EQ(Face(target).bevel, ui::Bevel::Raised);
    }
  }
}

TEST_F(Family, LeftPressWithoutAPositiveIncrementMakesNothing) {
  TMainForm& p = Start();
  MakeClones(1);
  // The last value is the smallest 32-bit integer, written as a subtraction because 2147483648
  // does not fit a 32-bit int.
  for (int32_t increment : {0, -1, -2147483647 - 1}) {
    for (bool onClone : {false, true}) {
      SCOPED_TRACE(::testing::Message() << increment << (onClone ? " on clone" : " on parent"));
      p.Increment = increment;
      ui::Form& target = onClone ? static_cast<ui::Form&>(Clone(0)) : p;
      desk.Press(target, MouseButton::Left, 0, {5, 5});
      // The face still goes down: the increment governs the making of clones, not the look of the
      // press.
      EXPECT_EQ(Face(target).bevel, ui::Bevel::Lowered);
      EXPECT_EQ(p.CloneCount(), 1u);
      desk.Release(target, MouseButton::Left, 0, {5, 5});
    }
  }
}

// Press and release get different shift states in two of the cases, which shows that the press
// decides whether the item is there.
TEST_F(Family, CloneMenuShowsFindTheParentExactlyWhenShiftWasHeldAtTheRightPress) {
  struct Case {
    ui::ShiftState atPress;
    ui::ShiftState atRelease;
    bool detect;
  } cases[] = {
      {0, 0, false},
      {ui::ssShift, ui::ssShift, true},
      {0, ui::ssShift, false},
      {ui::ssShift, 0, true},
  };
  TMainForm& p = Start();
  MakeClones(1);
  TCloneForm& clone = Clone(0);
  clone.SetBounds(300, 200, 50, 25);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "press " << c.atPress << ", release " << c.atRelease);
    size_t menus = desk.menus.size();
    desk.Press(clone, MouseButton::Right, c.atPress, {7, 9});
    EXPECT_EQ(desk.menus.size(), menus);  // the menu waits for the release
    desk.Release(clone, MouseButton::Right, c.atRelease, {7, 9});
    ASSERT_EQ(desk.menus.size(), menus + 1);
    const auto& m = desk.menus.back();
    EXPECT_EQ(m.at, (ui::Point{308, 210}));  // the pointer: 300 + 1 + 7, 200 + 1 + 9
    EXPECT_EQ(m.Find(kDetect) != nullptr, c.detect);
    EXPECT_NE(m.Find(kCloseThis), nullptr);
  }
  // A left or middle press leaves the item as the last right press set it.
  p.Increment = 0;
  // The last case pressed with Shift, so the item is present now. Plain clicks with the other two
  // buttons do not clear it, and the lone right release opens a menu that still has it.
  desk.Click(clone, MouseButton::Middle);
  desk.Click(clone, MouseButton::Left);
  desk.Release(clone, MouseButton::Right, 0, {7, 9});
  EXPECT_NE(desk.menus.back().Find(kDetect), nullptr);
  EXPECT_EQ(p.CloneCount(), 1u);
}

TEST_F(Family, ParentMenuOpensAtThePointerAndHasNoFindTheParentItem) {
  TMainForm& p = Start();
  p.SetBounds(300, 200, 50, 25);
  // Shift is held here, the state that would add the item to a clone's menu.
  desk.Click(p, MouseButton::Right, ui::ssShift, {7, 9});
  ASSERT_EQ(desk.menus.size(), 1u);
  EXPECT_EQ(desk.menus[0].at, (ui::Point{308, 210}));
  EXPECT_EQ(desk.menus[0].Find(kDetect), nullptr);
  EXPECT_NE(desk.menus[0].Find(kCloseAll), nullptr);
  EXPECT_EQ(p.DragAnchorX, 7);
  EXPECT_EQ(p.DragAnchorY, 9);
  EXPECT_EQ(p.CloneCount(), 0u);
}

TEST_F(Family, EscapeOpensTheMenuAtTheWindowsTopLeftCorner) {
  struct Case {
    bool onClone;
    ui::ShiftState shift;
    // With the keyboard, the key press itself carries the shift state; it adds the item on a clone
    // but not on the parent.
    bool detect;
  } cases[] = {{false, 0, false}, {false, ui::ssShift, false}, {true, 0, false}, {true, ui::ssShift, true}};
  TMainForm& p = Start();
  MakeClones(1);
  p.SetBounds(300, 200, 50, 25);
  Clone(0).SetBounds(600, 400, 50, 25);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.onClone ? "clone" : "parent") << ", shift " << c.shift);
    ui::Form& target = c.onClone ? static_cast<ui::Form&>(Clone(0)) : p;
    // Puts the pointer away from both windows, so a menu placed by the pointer would open at the
    // wrong point. The parent's belongs at 300,200 and the clone's at 600,400.
    desk.cursor = {5, 5};
    desk.Key(target, ui::VK_ESCAPE, c.shift);
    ASSERT_FALSE(desk.menus.empty());
    EXPECT_EQ(desk.menus.back().at, (ui::Point{target.Left(), target.Top()}));
    EXPECT_EQ(desk.menus.back().Find(kDetect) != nullptr, c.detect);
    EXPECT_NE(desk.menus.back().Find(kShuffle), nullptr);
  }
  EXPECT_EQ(p.CloneCount(), 1u);
}

// Fleeing, with the screen 1024 x 768 (the work area ends at 738, which the
// rules do not look at) and the window 50 x 25: W / 2 = 25, H / 2 = 12.
struct FleeCase {
  // Arithmetic behind the expected value, also used as the trace text when a row fails.
  const char* why;
  // Left or Top before the move, depending on the table.
  int32_t pos;
  // Client coordinate of the pointer on the same axis; the other axis is held fixed by the test.
  int32_t pointer;
  int32_t expected;
};

// Horizontal, at Top 300 with Y = 12 (so Top always goes to 300 - 6).
constexpr FleeCase kFleeAcross[] = {
    {"X = W/2 takes the right half: 500 - 25/2", 500, 25, 488},
    {"left half: 500 + 25 - 24", 500, 24, 501},
    {"left edge of the face: 500 + 25 - 0", 500, 0, 525},
    {"right edge short of the screen: 973 + 50 = 1023 < 1024, 973 + 25 - 10", 973, 10, 988},
    {"right edge at the screen: 974 + 50 >= 1024, 974 - 50", 974, 10, 924},
    {"right edge past the screen: 1000 - 50", 1000, 10, 950},
    {"near the left: 5 - 40/2 = -15 > -25", 5, 40, -15},
    {"at the limit: -5 - 40/2 = -25 <= -25, so W/2", -5, 40, 25},
    {"far off the left: -900 - 47/2 <= -25, so W/2", -900, 47, 25},
};

// Vertical, at Left 500 with X = 25 (so Left always goes to 500 - 12).
constexpr FleeCase kFleeDown[] = {
    {"Y = H/2 takes the lower half: 300 - 12/2", 300, 12, 294},
    {"upper half: 300 + 12 - 11", 300, 11, 301},
    {"bottom short of the screen: 742 + 25 = 767 < 768, 742 + 12 - 5", 742, 5, 749},
    {"bottom at the screen: 743 + 25 >= 768, 743 - 25", 743, 5, 718},
    {"near the top: 0 - 20/2 = -10 > -12", 0, 20, -10},
    {"at the limit: -2 - 20/2 = -12 <= -12, so H/2", -2, 20, 12},
};

TEST_F(Family, FleeingJumpsAwayFromThePointerOnBothAxes) {
  TMainForm& p = Start();
  p.Leave = true;
  for (const FleeCase& c : kFleeAcross) {
    SCOPED_TRACE(c.why);
    // Set again for each row, since the move before it has shifted the window. In the first row 25
    // is not below W / 2 = 25, so Left becomes 500 - 12 = 488, while Top becomes 300 - 6 = 294.
    p.SetBounds(c.pos, 300, 50, 25);
    desk.Move(p, 0, {c.pointer, 12});
    EXPECT_EQ(PosOf(p), (Pos{c.expected, 294}));
  }
  for (const FleeCase& c : kFleeDown) {
    SCOPED_TRACE(c.why);
    p.SetBounds(500, c.pos, 50, 25);
    desk.Move(p, 0, {25, c.pointer});
    EXPECT_EQ(PosOf(p), (Pos{488, c.expected}));
  }
  // The recorded window must agree with the form after the last row, where Top -2 turned into 12.
  EXPECT_EQ(PosOf(Rec(p)), (Pos{488, 12}));
}

TEST_F(Family, CloneFleesByTheParentsSwitch) {
  TMainForm& p = Start();
  MakeClones(1);
  TCloneForm& clone = Clone(0);
  clone.SetBounds(500, 300, 50, 25);
  desk.Move(clone, 0, {25, 12});
  // Leave is still off, so the same move that later makes the clone flee does nothing yet.
  EXPECT_EQ(PosOf(clone), (Pos{500, 300}));
  p.Leave = true;
  desk.Move(clone, 0, {25, 12});
  EXPECT_EQ(PosOf(clone), (Pos{488, 294}));
  EXPECT_EQ(PosOf(p), (Pos{692, 91}));
}

TEST_F(Family, ShiftLeftMoveDragsFromTheAnchorThenFlees) {
  // Window at 500,300, pressed with Shift at client 10,6, moved to client
  // 30,15: the pointer is at 500 + 1 + 30, 300 + 1 + 15, so the drag puts
  // the window at 521,310; fleeing then uses X = 30, Y = 15 (right and lower
  // halves): 521 - 15, 310 - 7.
  struct Case {
    bool leave;
    // State reported with the move, not with the press. A drag needs both ssShift and ssLeft in
    // it; ssCtrl beside them changes nothing.
    ui::ShiftState shift;
    Pos expected;
  } cases[] = {
      {false, ui::ssShift | ui::ssLeft, {521, 310}},
      {true, ui::ssShift | ui::ssLeft, {506, 303}},
      {true, ui::ssShift | ui::ssLeft | ui::ssCtrl, {506, 303}},
      {false, ui::ssLeft, {500, 300}},
      {false, ui::ssShift, {500, 300}},
      {false, ui::ssShift | ui::ssRight, {500, 300}},
      {false, 0, {500, 300}},
      {true, ui::ssLeft, {485, 293}},  // flee only: 500 - 15, 300 - 7
  };
  TMainForm& p = Start();
  MakeClones(1);
  for (bool onClone : {false, true}) {
    ui::Form& target = onClone ? static_cast<ui::Form&>(Clone(0)) : p;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (onClone ? "clone" : "parent") << ", leave " << c.leave << ", shift "
                                        << c.shift);
      p.Leave = c.leave;
      target.SetBounds(500, 300, 50, 25);
      // The Shift press stores the anchor 10,6 without making clones; the drag then subtracts it
      // from the pointer: 531 - 10 = 521 and 316 - 6 = 310.
      desk.Press(target, MouseButton::Left, ui::ssShift, {10, 6});
      desk.Move(target, c.shift, {30, 15});
      EXPECT_EQ(PosOf(target), c.expected);
      desk.Release(target, MouseButton::Left, ui::ssShift, {30, 15});
    }
  }
  EXPECT_EQ(p.CloneCount(), 1u);
}

}  // namespace
}  // namespace zorplin::testing
