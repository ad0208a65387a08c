#include "info/about_form.h"

#include <string>
#include <vector>

#include "tests/dialog_fixture.h"
#include "ui/notify_icon.h"

namespace zorplin::testing {
namespace {

using ui::desktop::HELP_CONTEXT;

TEST_F(Dialogs, AboutCountsTheFamilyWhenItOpens) {
  struct Case {
    int clones;
    std::string count;
  };
  for (const Case& c : {Case{0, "現在のボタン数: 1"}, Case{7, "現在のボタン数: 8"}}) {
    Restart();
    TMainForm& p = Start();
    MakeClones(c.clones);
    Then([&] {
      TAboutForm& d = Dlg<TAboutForm>();
      EXPECT_EQ(d.Owner(), &p);
      EXPECT_EQ(d.CountLabel->Caption(), c.count);
      // Tray messages still reach the parent; a clone made so is not counted.
      size_t before = p.CloneCount();
      desk.TrayEvent(ui::WM_LBUTTONDOWN);
      EXPECT_EQ(p.CloneCount(), before + 1);
      EXPECT_EQ(d.CountLabel->Caption(), c.count);
      desk.PressKey(ui::VK_RETURN);
    });
    // From a clone's menu when there is one: the same dialog of the parent.
    Open(c.clones > 0 ? static_cast<ui::Form&>(Clone(0)) : p, kAbout);
  }
}

TEST_F(Dialogs, AboutShowsTheVersionAndTheMakersTwoLines) {
  TMainForm& p = Start();
  Then([&] {
    TAboutForm& d = Dlg<TAboutForm>();
    EXPECT_EQ(d.Caption(), "About Zorplin");
    EXPECT_EQ(d.ClientWidth(), 321);
    EXPECT_EQ(d.InfoLabel->Caption(), "Zorplin Version " ZORPLIN_VERSION);
    EXPECT_EQ(d.InfoLabel->GetFont().name, "Comic Sans MS");
    EXPECT_EQ(d.InfoLabel->GetFont().size, 12);
    const std::string& text = d.CopyURLLabel->Caption();
    size_t nl = text.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::string notice = text.substr(0, nl), address = text.substr(nl + 1);
    EXPECT_NE(notice.find("Morvak"), std::string::npos);
    EXPECT_NE(notice.find(ZORPLIN_RELEASE_DATE), std::string::npos);
    EXPECT_TRUE(address.ends_with("@example.com")) << address;
    EXPECT_TRUE(d.CopyURLLabel->parentFont);
    EXPECT_FALSE(d.CopyURLLabel->Executable);
    desk.CloseDialog();
  });
  Open(p, kAbout);
}

TEST_F(Dialogs, EachOfTheEightButtonsEndsTheDialogWithItsResult) {
  TMainForm& p = Start();
  struct Case {
    const char* name;
    int32_t result;
  };
  const Case cases[] = {{"OK1Button", 1},   {"OK2Button", 1},   {"OK3Button", 1},   {"OK4Button", 1},
                        {"Help1Button", 5}, {"Help2Button", 5}, {"Help3Button", 5}, {"Help4Button", 5}};
  for (const Case& c : cases) {
    desk.helps.clear();
    Then([&] {
      desk.ClickControl(c.name);
      EXPECT_EQ(desk.Dialog().modalResult, c.result) << c.name;
    });
    Open(p, kAbout);
    if (c.result == ui::mrHelp) {
      // The dialog is gone by the time help opens, on the parent's window.
      ASSERT_EQ(desk.helps.size(), 1u) << c.name;
      EXPECT_EQ(desk.helps[0], (platform::headless::HelpRecord{p.Handle(), &p, p.helpFile, HELP_CONTEXT, 0}));
    } else {
      EXPECT_TRUE(desk.helps.empty()) << c.name;
    }
  }
}

TEST_F(Dialogs, AboutFocusWalksTheHeapInTabOrderAndEscDoesNothing) {
  TMainForm& p = Start();
  std::vector<std::string> seen;
  Then([&] {
    seen = TabWalk(9);
    desk.PressKey(ui::VK_ESCAPE);
    EXPECT_EQ(desk.Dialog().modalResult, ui::mrNone);
    // Shift+Tab goes back, from OK1Button round to Help1Button, whose Enter is help.
    desk.PressKey(ui::VK_TAB, ui::ssShift);
    desk.PressKey(ui::VK_TAB, ui::ssShift);
    desk.PressKey(ui::VK_RETURN);
    EXPECT_EQ(desk.Dialog().modalResult, ui::mrHelp);
  });
  Open(p, kAbout);
  EXPECT_EQ(seen, (std::vector<std::string>{"OK1Button", "Help4Button", "Help2Button", "OK2Button", "Help3Button",
                                            "OK4Button", "OK3Button", "Help1Button", "OK1Button"}));
}

TEST_F(Dialogs, LaterButtonsLieAboveEarlierOnesAndTheTitleBarGivesTwo) {
  TMainForm& p = Start();
  Then([&] {
    ui::Form& d = desk.Dialog();
    // Help3Button (215, 163) lies under OK2Button (179, 178) at (220, 180).
    EXPECT_EQ(d.ControlAt({220, 180})->Name(), "OK2Button");
    EXPECT_EQ(d.ControlAt({30, 180})->Name(), "Help1Button");
    desk.Click(d, ui::MouseButton::Left, 0, {220, 180});
    EXPECT_EQ(d.modalResult, ui::mrOk);
  });
  Open(p, kAbout);
  Then([&] {
    desk.CloseDialog();
    EXPECT_EQ(desk.Dialog().modalResult, ui::mrCancel);
  });
  Open(p, kAbout);
  EXPECT_TRUE(desk.helps.empty());
}

TEST_F(Dialogs, MailLinkOpensOnALeftClickOnlyAndKeepsTheDialogOpen) {
  TMainForm& p = Start();
  Then([&] {
    ui::Form& d = desk.Dialog();
    TURLLabel& link = *Dlg<TAboutForm>().CopyURLLabel;
    ui::Point at{link.left + 10, link.top + 10};
    desk.Press(d, ui::MouseButton::Right, 0, at);
    EXPECT_EQ(link.GetFont().color, ui::clRed);
    desk.Release(d, ui::MouseButton::Right, 0, at);
    desk.Click(d, ui::MouseButton::Middle, 0, at);
    EXPECT_TRUE(desk.shells.empty());
    desk.Click(d, ui::MouseButton::Left, 0, at);
    EXPECT_EQ(d.modalResult, ui::mrNone);
    desk.CloseDialog();
  });
  Open(p, kAbout);
  ASSERT_EQ(desk.shells.size(), 1u);
  EXPECT_EQ(desk.shells[0], (platform::headless::ShellRecord{"", "mailto:morvak@example.com", "", "", 1}));
}

}  // namespace
}  // namespace zorplin::testing
