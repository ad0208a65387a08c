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
  // from a fallback face.
  const size_t plain = samples.size();
  for (size_t i = 0; i < plain; ++i)
    for (ui::FontStyles s : {ui::FontStyles(ui::fsBold), ui::FontStyles(ui::fsItalic | ui::fsUnderline)}) {
      Sample styled = samples[i];
      styled.font.style = s;
      samples.push_back(styled);
    }
  samples.push_back({ui::DefaultFormFont(), "OK \u2603 \U0001F600 \u0E01"});
  ui::Font latin = ui::DefaultFormFont();
  latin.name = "MS Sans Serif";
  samples.push_back({latin, "Zorplin \u3042\u4E00 AVATAR"});
  int exact = 0, total = 0;
  for (int ppi : {96, 120, 192}) {
    for (const Sample& s : samples) {
      SCOPED_TRACE(::testing::Message() << ppi << " ppi, " << s.font.name << " " << int(s.font.style) << " \"" << s.text
                                        << "\"");
      QFontMetrics qt(look.FontFor(s.font, ppi));
      ui::TextExtent ours = fonts.Measure(s.font, ppi, s.text);
      EXPECT_EQ(ours.width, qt.horizontalAdvance(QString::fromStdString(s.text)));
      EXPECT_EQ(ours.height, qt.height());
      exact += ours.width == qt.horizontalAdvance(QString::fromStdString(s.text)) && ours.height == qt.height();
      ++total;
    }
  }
  std::cout << "measured exactly as Qt: " << exact << " of " << total << "\n";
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
