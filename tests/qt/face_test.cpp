// The button faces drawn without Qt against Qt itself: the same widths and
// heights for every text the program shows, the palette Qt starts with, and
// faces that look as Qt's painter draws them.
#include "platform/xcb/face.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/identity.h"
#include "family/button_window.h"
#include "family/main_form.h"
#include "info/about_form.h"
#include "platform/headless/headless.h"
#include "platform/qt_look/look.h"
#include "settings/option_form.h"
#include "tests/memory_files.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/dialog.h"

namespace zorplin::testing {
namespace {

using platform::xcb::Fonts;
using platform::xcb::Image;
using platform::xcb::Palette;

void StartQt() {
  static int argc = 3;
  static char arg0[] = "face_test", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

class FaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartQt(); }
  void SetUp() override {
    look.UseSubstitutions(Identity());
    app = std::make_unique<ui::Application>(desk, std::vector<std::string>{"/opt/zorplin/zorplin"});
    app->CreateForm<TMainForm>();
  }
  void TearDown() override { app.reset(); }

  MemoryFiles files;
  TestSystem system{files};
  platform::headless::Desktop desk{system};
  std::unique_ptr<ui::Application> app;
  platform::qt::Look look;
  Fonts fonts{Identity()};
};

struct Sample {
  ui::Font font;
  std::string text;
};

// Every line of every caption of the button window and the dialogs, each in
// its control's font.
std::vector<Sample> ProgramTexts() {
  std::vector<Sample> out;
  auto add = [&](ui::Form& form) {
    out.push_back({form.GetFont(), form.Caption()});
    for (ui::Control* c : form.Controls()) {
      std::string_view text = c->Caption();
      for (size_t from = 0; from < text.size();) {
        size_t nl = std::min(text.find('\n', from), text.size());
        if (nl > from) out.push_back({c->GetFont(), std::string(text.substr(from, nl - from))});
        from = nl + 1;
      }
    }
  };
  add(MainForm());
  ui::DialogPtr<TOptionForm> options(ui::NewForm<TOptionForm>(&MainForm()));
  add(*options);
  ui::DialogPtr<TAboutForm> about(ui::NewForm<TAboutForm>(&MainForm()));
  add(*about);
  return out;
}

TEST_F(FaceTest, MeasuresEveryTextAsQtDoes) {
  std::vector<Sample> samples = ProgramTexts();
  ASSERT_GT(samples.size(), 10u);
  // Styles the faces lack are made up; a character the face lacks comes
  // from a fallback face (here a narrower cut, widened); Latin pairs are
  // kerned.
  const size_t plain = samples.size();
  for (size_t i = 0; i < plain; ++i)
    for (ui::FontStyles s : {ui::FontStyles(ui::fsBold), ui::FontStyles(ui::fsItalic | ui::fsUnderline)}) {
      Sample styled = samples[i];
      styled.font.style = s;
      samples.push_back(styled);
    }
  samples.push_back({ui::DefaultFormFont(), "OK \U0001F600 \u0E01"});
  ui::Font latin = ui::DefaultFormFont();
  latin.name = "MS Sans Serif";
  samples.push_back({latin, "Zorplin \u3042\u4E00 AVATAR"});
  int exact = 0, total = 0;
  for (int ppi : {96, 120, 192}) {
    for (const Sample& s : samples) {
      SCOPED_TRACE(::testing::Message() << ppi << " ppi, " << s.font.name << " " << int(s.font.style) << " \"" << s.text
                                        << "\"");
      const QFont& font = look.FontFor(s.font, ppi);
      QFontMetrics qt(font);
      const int qtWidth = qt.horizontalAdvance(QString::fromStdString(s.text));
      ui::TextExtent ours = fonts.Measure(s.font, ppi, s.text);
      EXPECT_EQ(ours.height, qt.height());
      EXPECT_EQ(ours.width, qtWidth);
      exact += ours.width == qtWidth && ours.height == qt.height();
      ++total;
    }
  }
  std::cout << "measured exactly as Qt: " << exact << " of " << total << "\n";
}

// The button window today's Qt drawing draws: fill, frame line, each panel's
// bevel and its caption centred, clipped to the panel.
QImage QtFace(ui::Form& form, platform::qt::Look& s, QSize size, int ppi) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QRect all(QPoint(0, 0), size);
  p.fillRect(all, s.Resolve(form.GetColor()));
  int frame = form.FrameWidth();
  if (frame > 0) {
    p.setPen(s.Resolve(ui::clWindowFrame));
    p.drawRect(all.adjusted(0, 0, -1, -1));
  }
  QRect client = all.adjusted(frame, frame, -frame, -frame);
  p.setFont(s.FontFor(form.GetFont(), ppi));
  for (ui::Control* c : form.Controls()) {
    auto* panel = dynamic_cast<ui::Panel*>(c);
    if (panel == nullptr) continue;
    QRect r = panel->align == ui::Align::Client
                  ? client
                  : QRect(client.left() + c->left, client.top() + c->top, c->width, c->height);
    if (panel->BevelOuter() != ui::Bevel::None)
      s.DrawBevel(p, r, panel->bevelWidth, panel->BevelOuter() == ui::Bevel::Raised);
    p.setPen(s.Resolve(form.GetFont().color));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(panel->Caption()));
  }
  return image;
}

struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
  bool Empty() const { return right < 0; }
  void Add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  }
  bool Near(int x, int y) const { return x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1; }
};

class FaceDrawing : public FaceTest {
 protected:
  void SetUp() override {
    FaceTest::SetUp();
    form.reset(ui::NewForm<ui::Form>(nullptr));
    DescribeButtonWindow(*form, "OK");
    panel = MakeFace(*form);
    form->SetBounds(0, 0, 50, 25);
  }
  void TearDown() override {
    delete panel;  // before its form, which it leaves
    form.reset();
    FaceTest::TearDown();
  }
  Image Ours(int w, int h) {
    Image image(w, h);
    platform::xcb::PaintFace(image, *form, palette, fonts, 96, {form->Width(), form->Height()});
    return image;
  }
  QImage Theirs() { return QtFace(*form, look, QSize(form->Width(), form->Height()), 96); }
  static uint32_t At(const Image& i, int x, int y) { return i.pixels[size_t(y) * size_t(i.width) + size_t(x)]; }
  static uint32_t At(const QImage& i, int x, int y) { return i.pixel(x, y) & 0xFFFFFFu; }
  // Pixels other than the background inside a rectangle.
  template <class I>
  static Box Ink(const I& image, QRect r, uint32_t background) {
    Box b;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (At(image, x, y) != background) b.Add(x, y);
    return b;
  }

  // Ours and Qt's agree pixel for pixel away from the text, and the text's
  // ink lies where Qt's does.
  void ExpectLikeQt(QRect inside) {
    Image ours = Ours(form->Width(), form->Height());
    QImage qt = Theirs();
    const uint32_t face = palette.Rgb(form->GetColor());
    Box a = Ink(ours, inside, face), b = Ink(qt, inside, face);
    ASSERT_FALSE(a.Empty());
    ASSERT_FALSE(b.Empty());
    EXPECT_NEAR(a.left + a.right, b.left + b.right, 2) << "horizontal centre";
    EXPECT_NEAR(a.top + a.bottom, b.top + b.bottom, 2) << "vertical centre";
    EXPECT_NEAR(a.right - a.left, b.right - b.left, 2);
    EXPECT_NEAR(a.bottom - a.top, b.bottom - b.top, 2);
    // The ink is as dark as Qt's.
    auto darkest = [&](auto& image, const Box& box) {
      int least = 255;
      for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) least = std::min(least, int(At(image, x, y) & 0xFF));
      return least;
    };
    EXPECT_NEAR(darkest(ours, a), darkest(qt, b), 64);
    for (int y = 0; y < form->Height(); ++y)
      for (int x = 0; x < form->Width(); ++x)
        if (!a.Near(x, y) && !b.Near(x, y)) {
          ASSERT_EQ(At(ours, x, y), At(qt, x, y)) << "at " << x << "," << y;
        }
  }

  Palette palette;
  std::unique_ptr<ui::Form> form;
  ui::Panel* panel = nullptr;
};

TEST_F(FaceDrawing, BevelsAndCaptionAsQtDrawsThem) {
  for (ui::Bevel bevel : {ui::Bevel::Raised, ui::Bevel::Lowered}) {
    SCOPED_TRACE(bevel == ui::Bevel::Raised ? "raised" : "lowered");
    panel->SetBevelOuter(bevel);
    ExpectLikeQt(QRect(3, 3, 44, 19));
    Image ours = Ours(50, 25);
    const uint32_t light = palette.Rgb(ui::clBtnHighlight), dark = palette.Rgb(ui::clBtnShadow);
    const bool raised = bevel == ui::Bevel::Raised;
    EXPECT_EQ(At(ours, 0, 0), palette.Rgb(ui::clWindowFrame));
    EXPECT_EQ(At(ours, 1, 5), raised ? light : dark) << "left edge";
    EXPECT_EQ(At(ours, 5, 2), raised ? light : dark) << "top edge, second row";
    EXPECT_EQ(At(ours, 48, 5), raised ? dark : light) << "right edge";
    EXPECT_EQ(At(ours, 5, 22), raised ? dark : light) << "bottom edge, second row";
  }
}

// Bold made up from the outline, the underline from the face's metrics and
// the strike-out line, on a face larger than the default; the underline
// falls on the inner bevel, where the comparison outside the text sees it.
TEST_F(FaceDrawing, StylesAsQtDrawsThem) {
  for (ui::FontStyles style :
       {ui::FontStyles(ui::fsBold), ui::FontStyles(ui::fsUnderline), ui::FontStyles(ui::fsStrikeOut)}) {
    SCOPED_TRACE(int(style));
    ui::Font font = form->GetFont();
    font.style = style;
    font.size = 14;
    form->SetFont(font);
    ExpectLikeQt(QRect(3, 3, 44, 19));
  }
}

TEST_F(FaceDrawing, ACaptionWiderThanItsPanelIsClippedToIt) {
  panel->align = ui::Align::None;
  panel->left = 10, panel->top = 4, panel->width = 24, panel->height = 15;
  panel->SetBevelOuter(ui::Bevel::None);
  panel->SetCaption("OKOKOKOKOKOKOKOK");
  ExpectLikeQt(QRect(11, 5, 24, 15));
  Image ours = Ours(50, 25);
  const uint32_t face = palette.Rgb(form->GetColor());
  // Ink up to both of the panel's sides and none beyond them.
  Box inside = Ink(ours, QRect(11, 5, 24, 15), face);
  Box beyond = Ink(ours, QRect(1, 1, 48, 23), face);
  EXPECT_EQ(beyond.left, 11);
  EXPECT_EQ(beyond.right, 34);
  EXPECT_EQ(inside.left, 11);
  EXPECT_EQ(inside.right, 34);
}

TEST_F(FaceDrawing, AnImageSmallerThanTheWindowHoldsItsTopLeftPart) {
  Image whole = Ours(50, 25);
  Image part = Ours(30, 14);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x) ASSERT_EQ(At(part, x, y), At(whole, x, y)) << x << "," << y;
}

TEST(FacePalette, StartsWithQtsOwnPalette) {
  StartQt();
  const QPalette pal = QGuiApplication::palette();
  struct Role {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
  };
  const Role roles[] = {
      {5, QPalette::Active, QPalette::Base},          {8, QPalette::Active, QPalette::WindowText},
      {13, QPalette::Active, QPalette::Highlight},    {14, QPalette::Active, QPalette::HighlightedText},
      {15, QPalette::Active, QPalette::Button},       {16, QPalette::Active, QPalette::Dark},
      {17, QPalette::Disabled, QPalette::WindowText}, {18, QPalette::Active, QPalette::ButtonText},
      {20, QPalette::Active, QPalette::Light},        {21, QPalette::Active, QPalette::Shadow},
      {22, QPalette::Active, QPalette::Midlight},
  };
  Palette ours;
  for (const Role& r : roles)
    EXPECT_EQ(ours.Rgb(0x80000000u | uint32_t(r.index)), pal.color(r.group, r.role).rgb() & 0xFFFFFFu)
        << "system colour " << r.index;
  EXPECT_EQ(ours.Rgb(ui::clWindowFrame), 0u);
  EXPECT_EQ(ours.Rgb(0x80000001u), 0x008080u) << "the classic colours for the rest";
  EXPECT_EQ(ours.Rgb(ui::Rgb(0x12, 0x34, 0x56)), 0x123456u);
  ours.Set(15, 0xABCDEF);
  EXPECT_EQ(ours.Rgb(ui::clBtnFace), 0xABCDEFu);
}

}  // namespace
}  // namespace zorplin::testing
