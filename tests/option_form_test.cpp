#include "settings/option_form.h"

#include <string>
#include <vector>

#include "tests/dialog_fixture.h"

namespace zorplin::testing {
namespace {

TEST_F(Dialogs, OptionsOpenOnTheParentsValuesWithTheTextSelected) {
  TMainForm& p = Start();
  SetFace("押して", 36, ui::clPurple);
  p.Increment = 3;
  p.Leave = true;
  Then([&] {
    TOptionForm& d = Dlg<TOptionForm>();
    EXPECT_EQ(d.Caption(), "Option");
    EXPECT_EQ(d.ActiveControl(), d.TextMemo);
    EXPECT_EQ(d.TextMemo->Text(), "押して");
    EXPECT_EQ(d.TextMemo->selLength, d.TextMemo->Text().size());
    EXPECT_EQ(d.TextMemo->GetColor(), ui::clPurple);
    // The memo previews at 14 points, the font dialog holds the real size.
    EXPECT_EQ(d.TextMemo->GetFont().size, 14);
    EXPECT_EQ(d.FontDialog->font.size, 36);
    EXPECT_EQ(d.ColorDialog->color, ui::clPurple);
    EXPECT_EQ(d.IncEdit->Text(), "3");
    EXPECT_TRUE(d.LeaveCheckBox->Checked());
    EXPECT_FALSE(d.ShuffleCheckBox->Checked());
    EXPECT_FALSE(d.ShuffleEdit->Enabled());
    EXPECT_EQ(d.ShuffleEdit->GetColor(), d.OtherGroupBox->GetColor());
    EXPECT_TRUE(d.TextSizeRadioButton->Checked());
    EXPECT_FALSE(d.XEdit->Enabled());
    EXPECT_EQ(d.XEdit->Text(), std::to_string(p.Width()));
    EXPECT_EQ(d.YEdit->Text(), std::to_string(p.Height()));
    // Typing replaces the whole face text; Enter in the memo presses OK.
    desk.TypeInto("TextMemo", "新しい");
    desk.PressKey(ui::VK_RETURN);
  });
  Open(p, kOptions);
  EXPECT_EQ(p.Button->Caption(), "新しい");
  EXPECT_EQ(p.GetFont().size, 36);
  EXPECT_EQ(p.Increment, 3);
  EXPECT_TRUE(p.Leave);
}

TEST_F(Dialogs, ChosenFontReachesTheFamilyAtFullSize) {
  TMainForm& p = Start();
  MakeClones(2);
  ui::Font big = p.GetFont();
  big.size = 48;
  big.SetName("IPAPGothic");
  desk.fontAnswers.push_back(big);
  desk.colorAnswers.push_back(ui::clRed);
  Then([&] {
    desk.ClickControl("FontButton");
    desk.ClickControl("ColorButton");
    EXPECT_EQ(Dlg<TOptionForm>().TextMemo->GetFont().size, 14);
    EXPECT_EQ(Dlg<TOptionForm>().TextMemo->GetFont().name, "IPAPGothic");
    EXPECT_EQ(Dlg<TOptionForm>().TextMemo->GetColor(), ui::clRed);
    desk.ClickControl("OkButton");
  });
  Open(p, kOptions);
  ASSERT_EQ(desk.fontDialogs.size(), 1u);
  EXPECT_EQ(desk.fontDialogs[0].size, 9);
  EXPECT_EQ(desk.colorDialogs, (std::vector<ui::Color>{ui::clBtnFace}));
  for (ui::Form* f : std::vector<ui::Form*>{&p, &Clone(0), &Clone(1)}) {
    EXPECT_EQ(f->GetFont(), big) << f->Name();
    EXPECT_EQ(f->GetColor(), ui::clRed) << f->Name();
    EXPECT_EQ(f->Width(), p.Width());
  }
  // The dialog opens again on the last confirmed choice only within one opening.
  Then([&] {
    desk.ClickControl("FontButton");
    desk.ClickControl("CancelButton");
  });
  Open(p, kOptions);
  EXPECT_EQ(desk.fontDialogs.back().size, 48);
}

TEST_F(Dialogs, EveryWayOfCancellingKeepsTheFamilysLook) {
  TMainForm& p = Start();
  MakeClones(1);
  const std::vector<std::function<void()>> cancels = {
      [&] { desk.ClickControl("CancelButton"); },
      [&] { desk.PressKey(ui::VK_ESCAPE); },
      [&] { desk.CloseDialog(); },
  };
  for (const auto& cancel : cancels) {
    ui::Font before = p.GetFont();
    ui::Font big = before;
    big.size = 30;
    desk.fontAnswers.push_back(big);
    desk.colorAnswers.push_back(ui::clAqua);
    Then([&] {
      desk.ClickControl("FontButton");
      desk.ClickControl("ColorButton");
      desk.SetField("TextMemo", "changed");
      desk.ClickControl("SizeXYRadioButton");
      desk.Focus("ShuffleCheckBox");
      cancel();
    });
    Open(p, kOptions);
    for (ui::Form* f : std::vector<ui::Form*>{&p, &Clone(0)}) {
      EXPECT_EQ(f->GetFont(), before);
      EXPECT_EQ(f->GetColor(), ui::clBtnFace);
      EXPECT_EQ(Face(*f).text, "OK");
    }
    EXPECT_EQ(p.SizeOption, 0);
  }
}

TEST_F(Dialogs, FixedSizeBelowTheMinimumGivesFiftyToTheWholeFamily) {
  TMainForm& p = Start();
  MakeClones(2);
  Then([&] {
    desk.ClickControl("SizeXYRadioButton");
    EXPECT_TRUE(Dlg<TOptionForm>().XEdit->Enabled());
    EXPECT_EQ(Dlg<TOptionForm>().XEdit->GetColor(), ui::clWindow);
    desk.SetField("XEdit", "30");
    desk.SetField("YEdit", "40");
    desk.ClickControl("OkButton");
  });
  Open(p, kOptions);
  EXPECT_EQ(p.SizeOption, 1);
  EXPECT_EQ(p.Width(), 50);
  EXPECT_EQ(p.Height(), 40);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Rec(Clone(i)).width, 50);
    EXPECT_EQ(Rec(Clone(i)).height, 40);
  }
}

TEST_F(Dialogs, NewSelectionRefillsTheSizeFieldsAndTheSelectedOneDoesNot) {
  TMainForm& p = Start();
  Then([&] {
    TOptionForm& d = Dlg<TOptionForm>();
    desk.ClickControl("SizeXYRadioButton");
    desk.SetField("XEdit", "300");
    desk.ClickControl("SizeXYRadioButton");
    EXPECT_EQ(d.XEdit->Text(), "300");
    EXPECT_EQ(d.XUpDown->Position(), 300);
    desk.ClickControl("RandomRadioButton");
    EXPECT_FALSE(d.XEdit->Enabled());
    EXPECT_FALSE(d.XLabel->Enabled());
    EXPECT_EQ(d.XEdit->GetColor(), d.SizeGroupBox->GetColor());
    // Arrow keys move the selection as clicks do.
    desk.PressKey(ui::VK_UP);
    EXPECT_TRUE(d.SizeXYRadioButton->Checked());
    EXPECT_EQ(d.XEdit->Text(), std::to_string(p.Width()));
    desk.ClickControl("CancelButton");
  });
  Open(p, kOptions);
}

TEST_F(Dialogs, UpDownsClampAndKeepTheLastNumberTheFieldHeld) {
  TMainForm& p = Start();
  p.Increment = 25;  // beyond the range, from the settings file
  p.ShuffleTimer->SetInterval(10500);
  Then([&] {
    TOptionForm& d = Dlg<TOptionForm>();
    EXPECT_EQ(d.IncEdit->Text(), "20");
    EXPECT_EQ(d.ShuffleEdit->Text(), "10");
    desk.ClickControl("ShuffleCheckBox");
    EXPECT_TRUE(d.ShuffleEdit->Enabled());
    EXPECT_EQ(d.ShuffleEdit->GetColor(), ui::clWindow);
    desk.SetField("IncEdit", "7");
    desk.SetField("IncEdit", "x7");  // no number: 7 stays
    desk.StepUpDown("ShuffleUpDown", -1);
    EXPECT_EQ(d.ShuffleEdit->Text(), "9");
    desk.SetField("ShuffleEdit", "99999");  // clamped to 7200
    desk.ClickControl("OkButton");
  });
  Open(p, kOptions);
  EXPECT_EQ(p.Increment, 7);
  EXPECT_EQ(p.ShuffleTimer->Interval(), 7200000u);
  EXPECT_TRUE(p.ShuffleTimer->Enabled());
}

TEST_F(Dialogs, ANumberFieldShowsWhatOkTakesOnceTheUserLeavesItOrUsesItsArrows) {
  // The increment starts at 3 and the interval at 10 s; "leave" is a Tab, a
  // click elsewhere, an arrow key or an arrow of the up-down.
  enum class Leave { Tab, ClickCheckBox, DownKeyTwice, UpDownArrow };
  struct Case {
    const char* field;
    const char* typed;
    Leave leave;
    const char* shown;
    int32_t increment;
    uint32_t intervalMs;
  } cases[] = {
      {"IncEdit", "abc", Leave::Tab, "3", 3, 10000},        {"IncEdit", "", Leave::ClickCheckBox, "3", 3, 10000},
      {"IncEdit", "25", Leave::Tab, "20", 20, 10000},       {"IncEdit", "-5", Leave::DownKeyTwice, "1", 1, 10000},
      {"IncEdit", "7", Leave::DownKeyTwice, "5", 5, 10000}, {"IncEdit", "0", Leave::UpDownArrow, "2", 2, 10000},
      {"ShuffleEdit", "1", Leave::Tab, "1", 3, 1000},       {"ShuffleEdit", "1.5", Leave::Tab, "1", 3, 1000},
  };
  TMainForm& p = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.field << " \"" << c.typed << "\", leave " << static_cast<int>(c.leave));
    p.Increment = 3;
    p.ShuffleTimer->SetEnabled(true);
    p.ShuffleTimer->SetInterval(10000);
    Then([&] {
      TOptionForm& d = Dlg<TOptionForm>();
      // A number typed one keystroke at a time, as a user types it.
      std::string text;
      desk.SetField(c.field, "");
      for (char ch : std::string(c.typed)) desk.SetField(c.field, text += ch);
      auto& field = static_cast<ui::Edit&>(desk.Find(c.field));
      ASSERT_EQ(field.Text(), c.typed);  // nothing changes under the user's hands
      switch (c.leave) {
        case Leave::Tab: desk.PressKey(ui::VK_TAB); break;
        case Leave::ClickCheckBox: desk.ClickControl("LeaveCheckBox"); break;
        case Leave::DownKeyTwice:
          desk.PressKey(ui::VK_DOWN);
          desk.PressKey(ui::VK_DOWN);
          break;
        case Leave::UpDownArrow: desk.StepUpDown(field.upDown->Name(), 1); break;
      }
      EXPECT_EQ(field.Text(), c.shown);
      EXPECT_EQ(d.IncEdit->Text(), std::to_string(d.IncUpDown->Position()));
      EXPECT_EQ(d.ShuffleEdit->Text(), std::to_string(d.ShuffleUpDown->Position()));
      desk.ClickControl("OkButton");
    });
    Open(p, kOptions);
    EXPECT_EQ(p.Increment, c.increment);
    EXPECT_EQ(p.ShuffleTimer->Interval(), c.intervalMs);
  }
}

TEST_F(Dialogs, EnterInAFieldThatShowsAnotherValueFirstShowsTheValue) {
  TMainForm& p = Start();
  Then([&] {
    desk.SetField("IncEdit", "25");
    desk.PressKey(ui::VK_RETURN);
    // Still open: the field now shows what OK takes, and the next Enter takes it.
    EXPECT_EQ(Dlg<TOptionForm>().IncEdit->Text(), "20");
    desk.PressKey(ui::VK_RETURN);
  });
  Open(p, kOptions);
  EXPECT_EQ(p.Increment, 20);
}

TEST_F(Dialogs, OkTakesWholeSecondsAndAnUnknownSizeModeAsZero) {
  TMainForm& p = Start();
  p.ShuffleTimer->SetInterval(10500);
  p.SizeOption = 7;
  Then([&] {
    EXPECT_TRUE(Dlg<TOptionForm>().TextSizeRadioButton->Checked());
    desk.ClickControl("OkButton");
  });
  Open(p, kOptions);
  EXPECT_EQ(p.ShuffleTimer->Interval(), 10000u);
  EXPECT_EQ(p.SizeOption, 0);
}

TEST_F(Dialogs, AutoShuffleTurnedOnChecksEveryMenuAndTheNextCommandTurnsItOff) {
  TMainForm& p = Start();
  MakeClones(2);
  Then([&] {
    desk.ClickControl("ShuffleCheckBox");
    desk.ClickControl("OkButton");
  });
  Open(Clone(1), kOptions);
  EXPECT_TRUE(p.ShuffleTimer->Enabled());
  EXPECT_TRUE(desk.TimerArmed(*p.ShuffleTimer));
  EXPECT_TRUE(p.AutoShuffleMenu->checked);
  EXPECT_TRUE(p.AutoShuffleTaskMenu->checked);
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(MenuShowsChecked(Clone(i), kAutoShuffle));
  Choose(p, kAutoShuffle);
  EXPECT_FALSE(p.ShuffleTimer->Enabled());
  EXPECT_FALSE(MenuShowsChecked(Clone(0), kAutoShuffle));
}

TEST_F(Dialogs, WhileOptionsAreOpenTheFamilyTakesNoInputButTimersRun) {
  TMainForm& p = Start();
  MakeClones(1);
  p.ShuffleTimer->SetInterval(1000);
  p.ShuffleTimer->SetEnabled(true);
  Pos before = PosOf(p);
  Then([&] {
    desk.Click(p);
    desk.Key(Clone(0), ui::VK_SPACE);
    desk.RequestClose(Clone(0));
    EXPECT_EQ(p.CloneCount(), 1u);
    desk.Advance(1000);
    EXPECT_NE(PosOf(p), before);
    desk.ClickControl("CancelButton");
  });
  Open(p, kOptions);
  EXPECT_EQ(p.CloneCount(), 1u);
}

TEST_F(Dialogs, TabWalksTheContainersInOrderPastDisabledFields) {
  TMainForm& p = Start();
  std::vector<std::string> seen;
  Then([&] {
    seen = TabWalk(11);
    desk.PressKey(ui::VK_ESCAPE);
  });
  Open(p, kOptions);
  // Of the radio buttons only the selected one is a tab stop.
  EXPECT_EQ(seen, (std::vector<std::string>{"TextMemo", "ColorButton", "FontButton", "TextSizeRadioButton", "IncEdit",
                                            "LeaveCheckBox", "ShuffleCheckBox", "OkButton", "CancelButton",
                                            "HelpButton", "TextMemo"}));
}

TEST_F(Dialogs, LayoutIsScaledToTheScreensResolution) {
  desk.ppi = 96;
  TMainForm& p = Start();
  Then([&] {
    ui::Form& d = desk.Dialog();
    EXPECT_EQ(d.ClientWidth(), 230);  // 287 at 120 pixels per inch
    EXPECT_EQ(d.ClientHeight(), 258);
    // Places are inside the containers: OtherGroupBox 4, 172; IncEdit 131, 17.
    ui::Control& inc = desk.Find("IncEdit");
    EXPECT_EQ(inc.ClientBounds(), (ui::Rect{3 + 105, 138 + 14, 3 + 105 + 33, 138 + 14 + 18}));
    EXPECT_EQ(d.ControlAt({110, 155}), &inc);
    EXPECT_EQ(d.Left(), (1024 - 230) / 2);
    desk.PressKey(ui::VK_ESCAPE);
  });
  Open(p, kOptions);
}

}  // namespace
}  // namespace zorplin::testing
