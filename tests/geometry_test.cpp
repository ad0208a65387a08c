#include <string>

#include "settings/location.h"
#include "tests/fixture.h"
#include "ui/font.h"

namespace zorplin::testing {
namespace {

ui::Font FaceFont(int32_t points) {
  ui::Font f = ui::DefaultFormFont();
  f.size = points;
  return f;
}

// The headless desktop measures with a fixed face: the pixel height is
// round(points * ppi / 72); an ASCII character is half of it wide, any other
// character as wide as it is high.
TEST_F(Family, TextIsMeasuredWithTheWindowFont) {
  struct Case {
    const char* text;
    int32_t points;
    int ppi;
    int32_t width, height;
  } cases[] = {
      {"OK", 9, 120, 14, 15},    // 9 * 120 / 72 = 15; 2 * 7
      {"ＯＫ", 9, 120, 30, 15},  // two full-width characters, 15 each
      {"aあb", 9, 120, 29, 15},  // 7 + 15 + 7
      {"OK", 10, 120, 16, 17},   // 16.67 rounds to 17; 2 * 8
      {"OK", 8, 96, 10, 11},     // 10.67 rounds to 11; 2 * 5
      {"", 9, 120, 0, 15},
  };
  auto* form = new ui::Form(app.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " at " << c.points << " pt, " << c.ppi << " ppi");
    desk.ppi = c.ppi;
    form->SetFont(FaceFont(c.points));
    EXPECT_EQ(form->TextWidth(c.text), c.width);
    EXPECT_EQ(form->TextHeight(c.text), c.height);
  }
}

TEST_F(Family, ParentStartsFittedAndPlacedBeforeItIsShown) {
  parent = app->CreateForm<TMainForm>(settings::MainFormFiles(*app));
  // Created, fitted from 0,0 to 1,1 and placed with seed 1 + 1 (at noon
  // h * s = 0): tests/vectors/geometry_vectors.py, "parent start".
  ASSERT_TRUE(parent->HandleAllocated());
  EXPECT_FALSE(Rec(*parent).shown);
  EXPECT_EQ(PosOf(*parent), (Pos{692, 91}));
  EXPECT_EQ(parent->Width(), 50);
  EXPECT_EQ(parent->Height(), 25);
  ASSERT_NE(parent->Clones, nullptr);
  EXPECT_EQ(parent->CloneCount(), 0u);

  parent->Show();
  desk.Pump();
  const auto& r = Rec(*parent);
  EXPECT_TRUE(r.shown);
  EXPECT_EQ(PosOf(r), (Pos{692, 91}));
  EXPECT_EQ(r.width, 50);
  EXPECT_EQ(r.height, 25);
  EXPECT_EQ(Face(*parent).text, "OK");
  EXPECT_EQ(r.color, ui::clBtnFace);
  EXPECT_EQ(r.fontColor, ui::clWindowText);
  EXPECT_EQ(Face(*parent).bevel, ui::Bevel::Raised);
}

// Expected values: tests/vectors/geometry_vectors.py, section PlaceRandomly.
TEST_F(Family, PlaceRandomlySeedsFromTimeAndPositionAndKeepsAnOversizeWindowAtTheWorkAreasEdge) {
  struct Case {
    const char* name;
    ui::Rect work;
    FitRect window;
    int second, millisecond;
    int32_t left, top;
  } cases[] = {
      {"no taskbar offset", {0, 0, 1024, 738}, {1, 1, 50, 25}, 0, 0, 692, 91},
      {"seconds and hundredths multiply", {0, 0, 1024, 738}, {1, 1, 50, 25}, 7, 345, 250, 53},
      {"milliseconds truncate to hundredths", {0, 0, 1024, 738}, {1, 1, 50, 25}, 7, 349, 250, 53},
      {"hundredths zero: seed is Left + Top", {0, 0, 1024, 738}, {1, 1, 50, 25}, 33, 0, 692, 91},
      {"second zero: seed is Left + Top", {0, 0, 1024, 738}, {1, 1, 50, 25}, 0, 550, 692, 91},
      {"taskbar at the left", {60, 0, 1024, 768}, {300, 200, 50, 25}, 12, 120, 812, 400},
      {"taskbar at the top", {0, 30, 1024, 768}, {300, 200, 50, 25}, 12, 120, 752, 430},
      {"as wide as the right edge: no draw", {60, 0, 1024, 768}, {300, 200, 1024, 25}, 12, 120, 60, 667},
      {"as high as the bottom edge: no draw", {0, 30, 1024, 768}, {300, 200, 50, 768}, 12, 120, 752, 30},
      {"negative position wraps the seed", {0, 0, 1024, 738}, {-116, -3, 1000, 132}, 59, 990, 4, 116},
      {"wider than the work area: its left", {60, 0, 1024, 768}, {300, 200, 1000, 25}, 12, 120, 60, 400},
      {"taller than the work area: its top", {0, 30, 1024, 768}, {300, 200, 50, 760}, 12, 120, 752, 30},
      {"far larger on both axes", {60, 30, 1024, 768}, {32767, 32767, 2147483647, 2147483647}, 12, 120, 60, 30},
      {"one pixel wider than a work area at 60", {60, 0, 1024, 738}, {1, 1, 965, 25}, 7, 345, 60, 53},
  };
  TMainForm& p = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.workArea = c.work;
    desk.SetTime(12, 0, c.second, c.millisecond);
    p.SetBounds(c.window.Left, c.window.Top, c.window.Width, c.window.Height);
    p.PlaceRandomly(p);
    EXPECT_EQ(PosOf(p), (Pos{c.left, c.top}));
    EXPECT_EQ(p.Width(), c.window.Width);
    EXPECT_EQ(p.Height(), c.window.Height);
  }
}

TEST_F(Family, FitBoundsSizesByModeAndKeepsTheCentreOnTheScreen) {
  // Screen 1024 x 768. At 9 pt "OK" measures 14 x 15: 14 + 15 = 29 and
  // 15 + 15 / 10 = 16, both raised to the minimum 50 x 25.
  struct Case {
    const char* name;
    int32_t mode;
    const char* text;
    int32_t points;
    FitRect in, out;
  } cases[] = {
      // centre 125,112: 125 - 25 = 100, 112 - 12 = 100
      {"minimum size", 0, "OK", 9, {100, 100, 50, 25}, {100, 100, 50, 25}},
      // 13 * 7 + 15 = 106 wide; 125 - 53 = 72
      {"text wider than the minimum", 0, "Hello, World!", 9, {100, 100, 50, 25}, {72, 100, 106, 25}},
      // 20 pt: 33 px; 2 * 16 + 33 = 65, 33 + 3 = 36; 125 - 32 = 93, 112 - 18 = 94
      {"larger font", 0, "OK", 20, {100, 100, 50, 25}, {93, 94, 65, 36}},
      // 3 * 15 + 15 = 60; 125 - 30 = 95
      {"non-ASCII text", 0, "ボタン", 9, {100, 100, 50, 25}, {95, 100, 60, 25}},
      // the incoming size only places the centre: 250 - 25, 150 - 12
      {"mode 0 replaces the size", 0, "OK", 9, {100, 100, 300, 100}, {225, 138, 50, 25}},
      // cx 1025: 1025 + 25 > 1024, so Left = 1024 - 50
      {"far right pulls back to the screen edge", 0, "OK", 9, {1000, 100, 50, 25}, {974, 100, 50, 25}},
      // cy 772: 772 + 12 > 768, so Top = 768 - 25
      {"far bottom pulls back to the screen edge", 0, "OK", 9, {100, 760, 50, 25}, {100, 743, 50, 25}},
      // -75 - 25 = -100 and -38 - 12 = -50 become 1
      {"negative near edge becomes 1", 0, "OK", 9, {-100, -50, 50, 25}, {1, 1, 50, 25}},
      // 25 - 25 = 0 and 12 - 12 = 0 become 1
      {"zero near edge becomes 1", 0, "OK", 9, {0, 0, 50, 25}, {1, 1, 50, 25}},
      // 72 pt: 120 px; 17 * 60 + 120 = 1140, 120 + 12 = 132; cx 512:
      // 512 + 570 > 1024, Left = 1024 - 1140; cy 384: 384 - 66 = 318
      {"wider than the screen", 0, "WWWWWWWWWWWWWWWWW", 72, {487, 372, 50, 25}, {-116, 318, 1140, 132}},
      // centre 220,210: 220 - 25 = 195, 210 - 12 = 198
      {"mode 1 raises 40 x 20 to the minimum", 1, "Hello, World!", 9, {200, 200, 40, 20}, {195, 198, 50, 25}},
      {"mode 1 keeps a larger size", 1, "OK", 9, {200, 200, 300, 100}, {200, 200, 300, 100}},
      // centre 999,755 with 51 x 27: 999 + 25 = 1024 and 755 + 13 = 768 are
      // not past the edge, so the centred place stands, one pixel over it
      {"half a size from the far edges is not past them", 1, "OK", 9, {974, 742, 51, 27}, {974, 742, 51, 27}},
      // cx 1100: 1100 + 1000 > 1024, Left = 1024 - 2000
      {"mode 1 wider than the screen", 1, "OK", 9, {100, 100, 2000, 30}, {-976, 100, 2000, 30}},
      {"an unknown mode sizes like mode 0", 3, "Hello, World!", 9, {100, 100, 50, 25}, {72, 100, 106, 25}},
  };
  TMainForm& p = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.SizeOption = c.mode;
    p.SetFont(FaceFont(c.points));
    FitRect r = c.in;
    p.FitBounds(p, r, c.text, kMinButtonWidth, kMinButtonHeight);
    EXPECT_EQ(r, c.out);
  }
}

// Expected values: tests/vectors/geometry_vectors.py, section SizeModeTwo.
TEST_F(Family, SizeModeTwoAddsARandomExtraSeededByTimeAndTag) {
  struct Case {
    const char* name;
    const char* text;
    ui::Size screen;
    int32_t tag;
    int second, millisecond;
    FitRect in, out;
  } cases[] = {
      {"tag 0 at noon", "OK", {1024, 768}, 0, 0, 0, {100, 100, 50, 25}, {100, 47, 50, 131}},
      {"tag 1 at noon", "OK", {1024, 768}, 1, 0, 0, {100, 100, 50, 25}, {53, 33, 144, 159}},
      {"tag 2 at noon", "OK", {1024, 768}, 2, 0, 0, {100, 100, 50, 25}, {1, 19, 260, 187}},
      {"tag 1 at 7.345 s", "OK", {1024, 768}, 1, 7, 345, {100, 100, 50, 25}, {8, 84, 234, 57}},
      {"no room across: the height takes the first draw",
       "OKOKOK",
       {58, 768},
       1,
       0,
       0,
       {100, 100, 50, 25},
       {1, 47, 57, 131}},
      {"negative room across", "OKOKOK", {40, 768}, 1, 0, 0, {100, 100, 50, 25}, {-18, 33, 58, 159}},
  };
  TMainForm& p = Start();
  p.SizeOption = 2;
  auto* target = ui::NewForm<TCloneForm>(&p);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.screen = c.screen;
    desk.SetTime(12, 0, c.second, c.millisecond);
    target->SetTag(c.tag);
    FitRect r = c.in;
    p.FitBounds(*target, r, c.text, kMinButtonWidth, kMinButtonHeight);
    EXPECT_EQ(r, c.out);
  }
}

TEST_F(Family, OnlyMeasuringCreatesTheWindowAtTheScreenCorner) {
  TMainForm& p = Start();
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    p.SizeOption = mode;
    auto* clone = ui::NewForm<TCloneForm>(&p);
    EXPECT_EQ(PosOf(*clone), (Pos{430, 632}));
    FitRect r{clone->Left(), clone->Top(), 50, 25};
    p.FitBounds(*clone, r, "OK", kMinButtonWidth, kMinButtonHeight);
    EXPECT_EQ(clone->HandleAllocated(), mode != 1);
    EXPECT_EQ(PosOf(*clone), mode != 1 ? (Pos{0, 0}) : (Pos{430, 632}));
    ui::Destroy(clone);
  }
}

// A new clone is fitted around its design place 430,632 with the parent's
// size; its first placement is seeded from where it then stands.
// Expected values: tests/vectors/geometry_vectors.py, "mode N clone".
TEST_F(Family, NewClonesArePlacedFromWhereTheyFirstStand) {
  struct Case {
    int32_t mode;
    FitRect first, second;
  } cases[] = {
      // fitted in place, seed 430 + 632; both clones of the press alike
      {0, {254, 405, 50, 25}, {254, 405, 50, 25}},
      // nothing measured: the window appears at 0,0 when shown, seed 0
      {1, {0, 346, 50, 25}, {0, 346, 50, 25}},
      // each tag seeds its own extra, then its own place
      {2, {648, 230, 144, 159}, {552, 123, 260, 187}},
  };
  TMainForm& p = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    p.SizeOption = c.mode;
    p.Increment = 2;
    desk.Click(p);
    ASSERT_EQ(p.CloneCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const auto& r = Rec(Clone(i));
      EXPECT_TRUE(r.shown);
      EXPECT_EQ((FitRect{r.left, r.top, r.width, r.height}), i == 0 ? c.first : c.second) << "clone " << i;
    }
    for (int i = 0; i < 2; ++i) desk.RequestClose(Clone(0));
    desk.Pump();
  }
}

TEST_F(Family, CloneRefitIsCentredWithTheParentsSize) {
  // Clone at 300,200; parent 100 x 40, so the centre is 350,220.
  struct Case {
    int32_t mode;
    FitRect out;
  } cases[] = {
      {0, {325, 208, 50, 25}},   // 350 - 25, 220 - 12
      {1, {300, 200, 100, 40}},  // the parent's size: 350 - 50, 220 - 20
  };
  TMainForm& p = Start();
  MakeClones(1);
  TCloneForm& clone = Clone(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    p.SizeOption = c.mode;
    p.SetBounds(p.Left(), p.Top(), 100, 40);
    clone.SetBounds(300, 200, 50, 25);
    p.ApplyLookToClone(clone, "OK", p.GetFont(), p.GetColor());
    EXPECT_EQ((FitRect{clone.Left(), clone.Top(), clone.Width(), clone.Height()}), c.out);
  }
}

TEST_F(Family, CloneCopiesTheParentsLookAtThePress) {
  TMainForm& p = Start();
  ui::Font big = FaceFont(20);
  big.color = ui::clRed;
  p.ApplyLookToParent("Zorp", big, ui::clAqua);
  MakeClones(1);
  p.ApplyLookToParent("Other", ui::DefaultFormFont(), ui::clWhite);
  MakeClones(1);

  const auto& first = Rec(Clone(0));
  EXPECT_EQ(Face(Clone(0)).text, "Zorp");
  EXPECT_EQ(first.color, ui::clAqua);
  EXPECT_EQ(first.fontColor, ui::clRed);
  EXPECT_EQ(Clone(0).GetFont(), big);
  // "Zorp" at 33 px: 4 * 16 + 33 = 97 wide, 33 + 3 = 36 high.
  EXPECT_EQ(first.width, 97);
  EXPECT_EQ(first.height, 36);

  const auto& second = Rec(Clone(1));
  EXPECT_EQ(Face(Clone(1)).text, "Other");
  EXPECT_EQ(second.color, ui::clWhite);
  EXPECT_EQ(Clone(1).GetFont(), ui::DefaultFormFont());
}

}  // namespace
}  // namespace zorplin::testing
