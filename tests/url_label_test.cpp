#include "info/url_label.h"

#include <string>
#include <vector>

#include "resources/hand_cursor.h"
#include "tests/fixture.h"
#include "ui/screen.h"

namespace zorplin::testing {
namespace {

using ui::MouseButton;

constexpr ui::Color kText = ui::clWindowText;
constexpr ui::Point kIn{20, 15}, kOut{150, 80};

// A plain window holding one link label at 10, 10, 100 × 20.
class Link : public Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    Start();
    form = ui::NewForm<ui::Form>(parent);
    form->SetBounds(0, 0, 200, 100);
    label = new TURLLabel(form, *form);
    label->left = 10;
    label->top = 10;
    label->width = 100;
    label->height = 20;
    label->SetCaption("https://example.com/");
    form->Show();
    desk.Pump();
  }

  enum class Do { Move, Press, Release };
  struct Step {
    Do what;
    ui::Point at;
    ui::Color want;
  };
  void Walk(const std::vector<Step>& steps, MouseButton b = MouseButton::Left) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      ui::ShiftState held = pressed ? (b == MouseButton::Left ? ui::ssLeft : ui::ssRight) : 0;
      if (s.what == Do::Move) desk.Move(*form, held, s.at);
      if (s.what == Do::Press) desk.Press(*form, b, 0, s.at), pressed = true;
      if (s.what == Do::Release) desk.Release(*form, b, 0, s.at), pressed = false;
      EXPECT_EQ(label->GetFont().color, s.want) << "after step " << i;
    }
  }

  ui::Form* form = nullptr;
  TURLLabel* label = nullptr;
  bool pressed = false;
};

TEST_F(Link, ColourFollowsThePointerAndThePress) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"enter, leave", {{Do::Move, kIn, ui::clAqua}, {Do::Move, kOut, kText}}},
      {"press, release inside",
       {{Do::Move, kIn, ui::clAqua}, {Do::Press, kIn, ui::clRed}, {Do::Release, kIn, ui::clAqua}}},
      {"dragged off, released outside",
       {{Do::Move, kIn, ui::clAqua}, {Do::Press, kIn, ui::clRed}, {Do::Move, kOut, kText}, {Do::Release, kOut, kText}}},
      {"dragged off and back while held",
       {{Do::Move, kIn, ui::clAqua},
        {Do::Press, kIn, ui::clRed},
        {Do::Move, kOut, kText},
        {Do::Move, kIn, ui::clAqua},
        {Do::Release, kIn, ui::clAqua}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk(c.steps);
    desk.Move(*form, 0, kOut);
  }
  EXPECT_TRUE(desk.shells.empty());
}

TEST_F(Link, EveryButtonShowsThePushedColourAndOpensAnExecutableCaption) {
  label->Executable = true;
  for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
    Walk({{Do::Move, kIn, ui::clAqua}, {Do::Press, kIn, ui::clRed}, {Do::Release, kIn, ui::clAqua}}, b);
  }
  ASSERT_EQ(desk.shells.size(), 3u);
  EXPECT_EQ(desk.shells[0].verb, "OPEN");
  EXPECT_EQ(desk.shells[0].file, "https://example.com/");
  EXPECT_EQ(desk.shells[0].show, 5);
  // An empty caption still goes to the shell.
  label->SetCaption("");
  desk.Click(*form, MouseButton::Left, 0, kIn);
  ASSERT_EQ(desk.shells.size(), 4u);
  EXPECT_EQ(desk.shells[3].file, "");
}

TEST_F(Link, WithoutHotTrackTheColourNeverChanges) {
  label->SetHotTrack(false);
  label->Executable = true;
  Walk({{Do::Move, kIn, kText}, {Do::Press, kIn, kText}, {Do::Move, kOut, kText}, {Do::Release, kOut, kText}});
  EXPECT_EQ(desk.shells.size(), 1u);
}

TEST_F(Link, PropertyWritesRepaintOnlyOnChangeAndShowAtTheNextEntry) {
  uint32_t before = label->invalidations;
  label->SetHotColor(ui::clAqua);
  label->SetPushedColor(ui::clRed);
  label->SetHotTrack(true);
  EXPECT_EQ(label->invalidations, before);

  desk.Move(*form, 0, kIn);
  label->SetHotColor(ui::clPurple);
  EXPECT_GT(label->invalidations, before);
  EXPECT_EQ(label->GetFont().color, ui::clAqua);
  desk.Move(*form, 0, kOut);
  desk.Move(*form, 0, kIn);
  EXPECT_EQ(label->GetFont().color, ui::clPurple);

  // A colour the program sets meanwhile is lost when the pointer leaves.
  label->SetFontColor(ui::clBlack);
  desk.Move(*form, 0, kOut);
  EXPECT_EQ(label->GetFont().color, kText);
}

TEST_F(Link, HandCursorIsRegisteredAndDrawnAsDescribed) {
  EXPECT_EQ(label->cursor, TURLLabel::crHandPoint);
  const ui::CursorImage* hand = app->screen.Cursor(32761);
  ASSERT_EQ(hand, &res::kHandPoint);
  EXPECT_EQ(hand->width, 32);
  EXPECT_EQ(hand->height, 32);
  EXPECT_EQ(hand->hotX, 7);
  EXPECT_EQ(hand->hotY, 1);
  int minX = 32, maxX = -1, minY = 32, maxY = -1, black = 0, white = 0;
  for (int y = 0; y < 32; ++y) {
    ASSERT_EQ(std::string(hand->rows[y]).size(), 32u);
    for (int x = 0; x < 32; ++x) {
      char c = hand->rows[y][x];
      ASSERT_TRUE(c == 'X' || c == 'o' || c == '.') << x << "," << y;
      if (c == '.') continue;
      (c == 'X' ? black : white)++;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  EXPECT_EQ(hand->rows[1][7], 'X');  // the fingertip
  EXPECT_GE(minX, 2);
  EXPECT_LE(maxX, 18);
  EXPECT_EQ(minY, 1);
  EXPECT_LE(maxY, 26);
  EXPECT_GT(white, black);
  // A label that names another cursor replaces the hand.
  label->cursor = 0;
  EXPECT_EQ(app->screen.Cursor(label->cursor), nullptr);
}

}  // namespace
}  // namespace zorplin::testing
