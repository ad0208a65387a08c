// The dialogs' designed layouts hold their texts with the faces this desktop
// draws them in: the library lays the forms out as on the headless desktop,
// but every text is measured with Qt's fonts after the program's
// substitutions, at 96 and at 120 pixels per inch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "app/identity.h"
#include "family/main_form.h"
#include "info/about_form.h"
#include "platform/headless/headless.h"
#include "platform/qt_look/look.h"
#include "settings/location.h"
#include "settings/option_form.h"
#include "tests/memory_files.h"
#include "tests/text_width.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace zorplin::testing {
namespace {

class QtMeasuredDesktop : public platform::headless::Desktop {
 public:
  explicit QtMeasuredDesktop(ui::System& system) : Desktop(system) { look_.UseSubstitutions(Identity()); }
  ui::TextExtent MeasureText(const ui::Font& font, const std::string& text) override {
    QFontMetrics m(look_.FontFor(font, ppi));
    return {m.horizontalAdvance(QString::fromStdString(text)), m.height()};
  }

 private:
  platform::qt::Look look_;
};

class LayoutFit : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    static int argc = 3;
    static char arg0[] = "layout_fit", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  }

  void SetUp() override {
    desk.ppi = GetParam();
    app = std::make_unique<ui::Application>(desk, std::vector<std::string>{"/opt/zorplin/zorplin"});
    app->CreateForm<TMainForm>(settings::MainFormFiles(*app));
  }
  void TearDown() override { app.reset(); }

  // Every text lies inside its control's container's client area (inside the
  // group box's frame line, or the form's client area); a push-button's text
  // also inside the button.
  void ExpectTextsFit(ui::Form& form) {
    QStyle* style = QApplication::style();
    const int check =
        style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    const int radio =
        style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    for (ui::Control* c : form.Controls()) {
      if (c->Caption().empty() || dynamic_cast<ui::Edit*>(c) != nullptr || !c->Showing()) continue;
      SCOPED_TRACE(::testing::Message() << form.Name() << "." << c->Name() << " \"" << c->Caption() << "\"");
      ui::Rect place = c->ClientBounds();
      int32_t right = form.ClientWidth();
      if (c->container != nullptr) right = c->container->ClientBounds().right - 2;  // the frame line
      int32_t width = TextWidth(*c);
      if (dynamic_cast<ui::Button*>(c) != nullptr) {
        EXPECT_LE(width, place.right - place.left - 4) << "wider than its button";
        EXPECT_LE(place.right, right);
        continue;
      }
      auto* label = dynamic_cast<ui::Label*>(c);
      if (label != nullptr && label->alignment == ui::Alignment::Center) {
        int32_t centre = (place.left + place.right) / 2;
        EXPECT_LE(centre + (width + 1) / 2, right);
        continue;
      }
      int32_t indent = dynamic_cast<ui::CheckBox*>(c) != nullptr      ? check
                       : dynamic_cast<ui::RadioButton*>(c) != nullptr ? radio
                       : dynamic_cast<ui::GroupBox*>(c) != nullptr    ? 8
                                                                      : 0;
      EXPECT_LE(place.left + indent + width, right) << "text from " << place.left << " plus " << indent;
    }
  }

  MemoryFiles files;
  TestSystem system{files};
  QtMeasuredDesktop desk{system};
  std::unique_ptr<ui::Application> app;
};

TEST_P(LayoutFit, OptionsAndAboutHoldTheirTexts) {
  ui::DialogPtr<TOptionForm> options(ui::NewForm<TOptionForm>(&MainForm()));
  ExpectTextsFit(*options);
  ui::DialogPtr<TAboutForm> about(ui::NewForm<TAboutForm>(&MainForm()));
  ExpectTextsFit(*about);
}

INSTANTIATE_TEST_SUITE_P(PixelsPerInch, LayoutFit, ::testing::Values(96, 120));

}  // namespace
}  // namespace zorplin::testing
