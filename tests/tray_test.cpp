#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/main_icon.h"
#include "tests/fixture.h"
#include "ui/input.h"
#include "ui/notify_icon.h"

namespace zorplin::testing {
namespace {

using Captions = std::vector<std::string>;

class Tray : public Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    app->icon = &res::MainIcon();
  }
};

TEST_F(Tray, IconIsAddedOnceAtCreationAndDeletedOnceAfterTheListIsGone) {
  struct Seen {
    uint32_t message;
    bool listExists;
    bool windowExists;
    Pos at;
    int settingsReads, settingsWrites;
  };
  std::vector<Seen> seen;
  desk.onNotifyIcon = [&](const platform::headless::NotifyIconRecord& r) {
    TMainForm& p = MainForm();
    seen.push_back({r.message, p.Clones != nullptr, desk.Window(p) != nullptr, PosOf(p), files.reads, files.writes});
  };
  TMainForm& p = Start();
  const ui::NativeHandle handle = p.Handle();
  ASSERT_EQ(desk.notifyIcons.size(), 1u);
  const ui::NotifyIconData& added = desk.notifyIcons[0].data;
  EXPECT_EQ(desk.notifyIcons[0].message, ui::NIM_ADD);
  EXPECT_EQ(added.cbSize, 88u);
  EXPECT_EQ(added.hWnd, handle);
  EXPECT_EQ(added.uID, 1u);
  EXPECT_EQ(added.uFlags, 7u);
  EXPECT_EQ(added.uCallbackMessage, 0x08B0u);
  EXPECT_EQ(added.hIcon, &res::MainIcon());
  EXPECT_EQ(std::string(added.szTip), "Zorplin");
  // Added with the list in place and the window made at the screen's corner,
  // before the settings are read and the parent is placed.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].listExists);
  EXPECT_TRUE(seen[0].windowExists);
  EXPECT_EQ(seen[0].at, (Pos{0, 0}));
  EXPECT_EQ(seen[0].settingsReads, 0);
  EXPECT_GT(files.reads, 0);
  EXPECT_NE(PosOf(p), (Pos{0, 0}));

  MakeClones(2);
  p.Close();
  desk.Pump();
  EXPECT_EQ(desk.notifyIcons.size(), 1u);
  app.reset();

  ASSERT_EQ(desk.notifyIcons.size(), 2u);
  const platform::headless::NotifyIconRecord& deleted = desk.notifyIcons[1];
  EXPECT_EQ(deleted.message, ui::NIM_DELETE);
  // The record as it was filled at creation.
  const ui::NotifyIconData& first = desk.notifyIcons[0].data;
  EXPECT_EQ(deleted.data.cbSize, first.cbSize);
  EXPECT_EQ(deleted.data.hWnd, handle);
  EXPECT_EQ(deleted.data.uID, first.uID);
  EXPECT_EQ(deleted.data.uFlags, first.uFlags);
  EXPECT_EQ(deleted.data.uCallbackMessage, first.uCallbackMessage);
  EXPECT_EQ(deleted.data.hIcon, first.hIcon);
  EXPECT_EQ(std::memcmp(deleted.data.szTip, first.szTip, sizeof first.szTip), 0);
  // Deleted after the list, before the settings are written.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[1].listExists);
  EXPECT_TRUE(seen[1].windowExists);
  EXPECT_EQ(seen[1].settingsWrites, 0);
  EXPECT_GT(files.writes, 0);
}

TEST_F(Tray, TipIsTheTitleCutTo63BytesBeforeACharacter) {
  struct Case {
    std::string title;
    std::string tip;
  } cases[] = {
      {"Zorplin", "Zorplin"},
      {"", ""},
      {std::string(63, 'a'), std::string(63, 'a')},
      {std::string(70, 'a'), std::string(63, 'a')},
      {std::string(62, 'a') + "あ", std::string(62, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Restart();
    desk.notifyIcons.clear();
    app->title = c.title;
    Start();
    ASSERT_EQ(desk.notifyIcons.size(), 1u);
    const char* tip = desk.notifyIcons[0].data.szTip;
    EXPECT_EQ(std::string(tip), c.tip);
    // The rest of the 64 bytes is NUL.
    for (size_t i = c.tip.size(); i < 64; ++i) EXPECT_EQ(tip[i], '\0') << i;
  }
}

TEST_F(Tray, RefusedIconLeavesTheProgramRunningAndIsStillDeletedAtTheEnd) {
  desk.notifyIconAnswer = false;
  TMainForm& p = Start();
  EXPECT_THROW(desk.TrayEvent(ui::WM_LBUTTONDOWN), std::logic_error);
  MakeClones(1);
  EXPECT_EQ(p.CloneCount(), 1u);
  EXPECT_TRUE(desk.boxes.empty());
  app.reset();
  ASSERT_EQ(desk.notifyIcons.size(), 2u);
  EXPECT_EQ(desk.notifyIcons[1].message, ui::NIM_DELETE);
}

TEST_F(Tray, LeftPressClonesLikeAPressOnTheFaceAndTheFaceRisesAtTheRelease) {
  TMainForm& p = Start();
  p.Increment = 3;
  desk.Press(p, ui::MouseButton::Right, 0, {7, 8});
  desk.Release(p, ui::MouseButton::Right, 0, {7, 8});
  desk.Pump();
  // Shift held makes no difference: the icon's press has an empty shift set.
  desk.shiftDown = true;
  desk.TrayEvent(ui::WM_LBUTTONDOWN);
  EXPECT_EQ(p.CloneCount(), 3u);
  EXPECT_EQ(Face(p).bevel, ui::Bevel::Lowered);
  EXPECT_EQ(p.DragAnchorX, 0);
  EXPECT_EQ(p.DragAnchorY, 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Rec(Clone(i)).shown) << i;
  desk.TrayEvent(ui::WM_MOUSEMOVE);
  EXPECT_EQ(Face(p).bevel, ui::Bevel::Lowered);
  desk.TrayEvent(ui::WM_LBUTTONUP);
  EXPECT_EQ(Face(p).bevel, ui::Bevel::Raised);
  EXPECT_EQ(p.CloneCount(), 3u);
}

TEST_F(Tray, LeftPressOnAHiddenFamilyShowsItAndMakesNoClone) {
  TMainForm& p = Start();
  MakeClones(2);
  Choose(p, kHideAll);
  ASSERT_FALSE(Rec(p).shown);
  desk.TrayEvent(ui::WM_LBUTTONDOWN);
  EXPECT_TRUE(Rec(p).shown);
  EXPECT_TRUE(Rec(Clone(0)).shown);
  EXPECT_TRUE(Rec(Clone(1)).shown);
  EXPECT_EQ(p.CloneCount(), 2u);
  EXPECT_EQ(Face(p).bevel, ui::Bevel::Raised);
  desk.TrayEvent(ui::WM_LBUTTONUP);
  EXPECT_EQ(Face(p).bevel, ui::Bevel::Raised);
  EXPECT_EQ(p.CloneCount(), 2u);
  EXPECT_EQ(desk.ShownWindows("Zorplin Clone").size(), 2u);
}

TEST_F(Tray, RightPressOpensTheTaskMenuAtThePointerWithItsShiftItems) {
  enum class Shift { Up, Down, PressedSince };
  struct Case {
    Shift shift;
    bool leave;
    bool visible;
    Captions want;
  } cases[] = {
      {Shift::Up, false, true, {kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, "-", kHideAll}},
      {Shift::Up, true, true, {kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, "-", kHideAll}},
      {Shift::Down, false, true, {kDetect, kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, "-", kHideAll}},
      {Shift::Down, true, true, {kDetect, kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, "-", kHideAll, kCloseAll}},
      {Shift::PressedSince,
       true,
       true,
       {kDetect, kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, "-", kHideAll, kCloseAll}},
      // Hidden: neither the hide item nor its separator.
      {Shift::Up, true, false, {kShuffle, kAutoShuffle, kOptions, kAbout, kHelp}},
      {Shift::Down, true, false, {kDetect, kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, kCloseAll}},
  };
  TMainForm& p = Start();
  MakeClones(1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n++);
    p.Leave = c.leave;
    p.SetAllVisible(c.visible);
    desk.Pump();
    desk.shiftDown = c.shift == Shift::Down;
    if (c.shift == Shift::PressedSince) desk.Key(Clone(0), ui::VK_SHIFT, ui::ssShift);
    desk.applicationForeground = false;
    desk.cursor = {900 + n, 600 + n};
    size_t before = desk.menus.size();
    desk.TrayEvent(ui::WM_RBUTTONDOWN);
    // The menu opened on the press itself, at the pointer, in the
    // application's foreground.
    ASSERT_EQ(desk.menus.size(), before + 1);
    EXPECT_EQ(desk.menus.back().Captions(), c.want);
    EXPECT_EQ(desk.menus.back().at, (ui::Point{900 + n, 600 + n}));
    EXPECT_TRUE(desk.applicationForeground);
    desk.TrayEvent(ui::WM_RBUTTONUP);
    EXPECT_EQ(desk.menus.size(), before + 1);
    desk.Pump();
  }
}

TEST_F(Tray, TaskMenuCommandsRunAfterTheMenuCloses) {
  TMainForm& p = Start();
  MakeClones(2);
  p.Leave = true;
  desk.shiftDown = true;
  desk.cursor = {3, 3};
  desk.ChooseNext(kDetect);
  desk.TrayEvent(ui::WM_RBUTTONDOWN);
  desk.Pump();
  EXPECT_EQ(desk.cursor, (ui::Point{p.Left() + p.Width() / 2, p.Top() + p.Height() / 2}));
  desk.Advance(1650);

  desk.ChooseNext(kCloseAll);
  desk.TrayEvent(ui::WM_RBUTTONDOWN);
  desk.Pump();
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(p.CloneCount(), 0u);
}

TEST_F(Tray, OtherMouseMessagesAndOtherMessageNumbersDoNothing) {
  TMainForm& p = Start();
  MakeClones(1);
  p.Increment = 2;
  p.Leave = true;
  desk.shiftDown = true;
  for (bool visible : {true, false}) {
    p.SetAllVisible(visible);
    desk.Pump();
    for (intptr_t lParam : {ui::WM_MOUSEMOVE, ui::WM_LBUTTONDBLCLK, ui::WM_RBUTTONUP, ui::WM_RBUTTONDBLCLK,
                            ui::WM_MBUTTONDOWN, ui::WM_MBUTTONUP, ui::WM_MBUTTONDBLCLK, intptr_t{0}, intptr_t{-1}}) {
      SCOPED_TRACE(::testing::Message() << "visible " << visible << ", lParam " << lParam);
      desk.TrayEvent(lParam);
      desk.Pump();
      EXPECT_EQ(p.CloneCount(), 1u);
      EXPECT_TRUE(desk.menus.empty());
      EXPECT_EQ(Rec(p).shown, visible);
      EXPECT_EQ(Face(p).bevel, ui::Bevel::Raised);
    }
    // A press message under another message number is not the icon's.
    ui::input::WindowMessage(p, TrayCallbackMessage + 1, 1, ui::WM_LBUTTONDOWN);
    ui::input::WindowMessage(p, TrayCallbackMessage + 1, 1, ui::WM_RBUTTONDOWN);
    EXPECT_EQ(p.CloneCount(), 1u);
    EXPECT_EQ(Rec(p).shown, visible);
    EXPECT_TRUE(desk.menus.empty());
  }

  // A double click: only the press and the releases around the double-click
  // message act.
  p.SetAllVisible(true);
  for (intptr_t lParam : {ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP, ui::WM_LBUTTONDBLCLK, ui::WM_LBUTTONUP})
    desk.TrayEvent(lParam);
  EXPECT_EQ(p.CloneCount(), 3u);
  EXPECT_EQ(Face(p).bevel, ui::Bevel::Raised);
}

TEST_F(Tray, PendingWorkRunsBeforeTheTaskMenuOpens) {
  TMainForm& p = Start();
  MakeClones(1);
  size_t menusWhenRun = 99;
  app->Post(&p, [&] {
    menusWhenRun = desk.menus.size();
    p.SetAllVisible(false);
  });
  desk.TrayEvent(ui::WM_RBUTTONDOWN);
  EXPECT_EQ(menusWhenRun, 0u);
  ASSERT_EQ(desk.menus.size(), 1u);
  // The family was hidden by then, so the menu has no hide item.
  EXPECT_EQ(desk.menus[0].Captions(), (Captions{kShuffle, kAutoShuffle, kOptions, kAbout, kHelp}));
}

TEST_F(Tray, AHostShowingTheTaskMenuGetsItsItemsAndItsChoiceRunsFromTheLoop) {
  TMainForm& p = Start();
  // The record names the task menu, whose items a host starts with.
  ASSERT_EQ(desk.notifyIcons.size(), 1u);
  ASSERT_EQ(desk.notifyIcons[0].data.menu, p.TaskMenu);
  EXPECT_EQ(ui::PopupMenu::ShownByHost(), p.TaskMenu);
  MakeClones(1);
  desk.menusShownByHost = true;
  desk.shiftDown = true;
  desk.TrayEvent(ui::WM_RBUTTONDOWN);
  ASSERT_EQ(desk.menus.size(), 1u);
  EXPECT_EQ(desk.menus[0].Captions(),
            (Captions{kDetect, kShuffle, kAutoShuffle, kOptions, kAbout, kHelp, "-", kHideAll}));
  EXPECT_EQ(ui::PopupMenu::ShownByHost(), p.TaskMenu);
  const ui::Point centre{p.Left() + p.Width() / 2, p.Top() + p.Height() / 2};
  desk.cursor = {3, 3};
  desk.Pump();
  EXPECT_EQ(desk.cursor, (ui::Point{3, 3}));
  // The separator and entries that are no item choose nothing.
  for (int index : {desk.menus[0].Find("-")->itemIndex, -2, -1, 99}) ui::input::MenuChoice(index);
  desk.Pump();
  EXPECT_EQ(desk.cursor, (ui::Point{3, 3}));
  // The host's choice runs from the loop, as a choice in the program's own menu does.
  ui::input::MenuChoice(desk.menus[0].Find(kDetect)->itemIndex);
  EXPECT_EQ(desk.cursor, (ui::Point{3, 3}));
  desk.Pump();
  EXPECT_EQ(desk.cursor, centre);
  desk.Advance(1650);
  // The next press decides the items anew.
  desk.shiftDown = false;
  p.SetAllVisible(false);
  desk.TrayEvent(ui::WM_RBUTTONDOWN);
  ASSERT_EQ(desk.menus.size(), 2u);
  EXPECT_EQ(desk.menus[1].Captions(), (Captions{kShuffle, kAutoShuffle, kOptions, kAbout, kHelp}));
  ui::input::MenuChoice(desk.menus[1].Find(kShuffle)->itemIndex);
  desk.Pump();
  EXPECT_EQ(p.CloneCount(), 1u);
}

TEST(MainIcon, GreyButtonWithPurpleTextInTwoSizesOfTheClassicPalette) {
  const ui::Icon& icon = res::MainIcon();
  ASSERT_EQ(icon.images.size(), 2u);
  const std::vector<uint32_t> palette = {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFFC0C0C0, 0xFF800080};
  for (const ui::IconImage& image : icon.images) {
    SCOPED_TRACE(image.width);
    EXPECT_EQ(image.width, image.height);
    ASSERT_EQ(image.argb.size(), size_t(image.width * image.height));
    std::vector<size_t> uses(palette.size());
    for (uint32_t px : image.argb) {
      if (px == 0) continue;
      auto it = std::find(palette.begin(), palette.end(), px);
      ASSERT_NE(it, palette.end()) << std::hex << px;
      ++uses[size_t(it - palette.begin())];
    }
    for (size_t i = 0; i < uses.size(); ++i) EXPECT_GT(uses[i], 0u) << std::hex << palette[i];
    // Black outline around the button, white and dark grey edges inside it.
    auto at = [&](int x, int y) { return image.argb[size_t(y * image.width + x)]; };
    int mid = image.height / 2;
    EXPECT_EQ(at(0, mid), 0xFF000000u);
    EXPECT_EQ(at(1, mid), 0xFFFFFFFFu);
    EXPECT_EQ(at(image.width - 2, mid), 0xFF808080u);
    EXPECT_EQ(at(image.width - 1, mid), 0xFF000000u);
    EXPECT_EQ(at(0, 0), 0u);
  }
  EXPECT_EQ(icon.images[0].width, 32);
  EXPECT_EQ(icon.images[1].width, 16);
}

}  // namespace
}  // namespace zorplin::testing
