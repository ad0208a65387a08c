// The dialogs hold their texts with the fonts the Windows build draws them
// in, whatever face stands in for the one they were laid out in: the library
// lays the forms out as on the headless desktop, and every text is measured
// with GDI in the backend's fonts at the resolutions Windows offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/identity.h"
#include "family/main_form.h"
#include "info/about_form.h"
#include "platform/headless/headless.h"
#include "settings/location.h"
#include "settings/option_form.h"
#include "tests/memory_files.h"
#include "tests/text_width.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialog.h"

// After the library's headers, for windows.h's macros.
#include "platform/win32/fonts.h"

namespace zorplin::testing {
namespace {

constexpr char kDialogFace[] = "ＭＳ Ｐゴシック";

// The dialogs' face as Identity() substitutes it, under a name no system has.
const ui::FontSubstitution& MissingFace() {
  static const ui::FontSubstitution missing = [] {
    for (ui::FontSubstitution f : Identity().fonts)
      if (f.family == kDialogFace) {
        f.family = "Zorplin Missing Gothic";
        return f;
      }
    return ui::FontSubstitution{};
  }();
  return missing;
}

// The face the backend draws the dialogs' face with where the system lacks it.
std::wstring ChosenStandIn() {
  ui::ProgramIdentity missing{"zorplin", "Zorplin", std::span(&MissingFace(), 1)};
  platform::win32::Fonts fonts(missing);
  return fonts.Face(std::string(MissingFace().family));
}

// A face to draw the dialogs with: "" the system's own choice, "?" the
// backend's choice where the face is missing, else that face.
class GdiMeasuredDesktop : public platform::headless::Desktop {
 public:
  GdiMeasuredDesktop(ui::System& system, const std::wstring& face) : Desktop(system) {
    if (face == L"?")
      fonts.DrawWith(kDialogFace, ChosenStandIn());
    else if (!face.empty())
      fonts.DrawWith(kDialogFace, face);
  }
  ui::TextExtent MeasureText(const ui::Font& font, const std::string& text) override {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, fonts.FontFor(font, ppi));
    std::wstring w = platform::win32::Wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {size.cx, size.cy};
  }

  platform::win32::Fonts fonts{Identity()};
};

// The faces that may draw the dialogs here: the system's own choice for the
// named face, the backend's where the face is missing, and each installed face
// that may stand in for it.
std::vector<std::wstring> StandIns() {
  std::vector<std::wstring> faces{L"", L"?"};
  for (const ui::FontSubstitution& f : Identity().fonts) {
    if (f.family != kDialogFace) continue;
    for (std::string_view sub : f.substitutes) faces.push_back(platform::win32::Wide(sub));
  }
  faces.push_back(L"Droid Sans Fallback");
  return faces;
}

class DialogFit : public ::testing::TestWithParam<std::tuple<int, std::wstring>> {
 protected:
  void SetUp() override {
    const std::wstring& face = std::get<1>(GetParam());
    if (face != L"?" && !face.empty() && !platform::win32::Fonts::FaceInstalled(face))
      GTEST_SKIP() << "face not installed";
    desk = std::make_unique<GdiMeasuredDesktop>(system, face);
    desk->ppi = std::get<0>(GetParam());
    app = std::make_unique<ui::Application>(*desk, std::vector<std::string>{"C:\\zorplin\\zorplin.exe"});
    app->CreateForm<TMainForm>(settings::MainFormFiles(*app));
  }
  void TearDown() override {
    app.reset();
    desk.reset();
  }

  // Every text lies inside its own control (a static control wraps what it
  // cannot hold, a button clips it) and inside its container's client area
  // (inside a group box's frame line, or the form's client area).
  void ExpectTextsFit(ui::Form& form) {
    const int ppi = desk->ppi;
    for (ui::Control* c : form.Controls()) {
      if (c->Caption().empty() || dynamic_cast<ui::Edit*>(c) != nullptr || !c->Showing()) continue;
      SCOPED_TRACE(::testing::Message() << form.Name() << "." << c->Name() << " \"" << c->Caption() << "\"");
      ui::Rect place = c->ClientBounds();
      int32_t right = form.ClientWidth();
      if (c->container != nullptr) right = c->container->ClientBounds().right - 2;
      int32_t width = TextWidth(*c);
      // A check box's or radio button's box, and half a digit's width after it.
      const int32_t indicator = 12 * ppi / 96 + 1 + desk->MeasureText(c->GetFont(), "0").width / 2;
      int32_t indent = dynamic_cast<ui::CheckBox*>(c) != nullptr || dynamic_cast<ui::RadioButton*>(c) != nullptr
                           ? indicator
                       : dynamic_cast<ui::GroupBox*>(c) != nullptr ? 8 * ppi / 96
                       : dynamic_cast<ui::Button*>(c) != nullptr   ? 4
                                                                   : 0;
      auto* label = dynamic_cast<ui::Label*>(c);
      if (label != nullptr && label->alignment == ui::Alignment::Center) {
        EXPECT_LE(width, place.right - place.left) << "wider than its label";
        EXPECT_LE((place.left + place.right) / 2 + (width + 1) / 2, right);
        continue;
      }
      EXPECT_LE(indent + width, place.right - place.left) << "wider than its control, after " << indent;
      if (dynamic_cast<ui::GroupBox*>(c) == nullptr) {
        EXPECT_LE(place.left + indent + width, right) << "text from " << place.left << " plus " << indent;
      }
    }
  }

  MemoryFiles files;
  TestSystem system{files};
  std::unique_ptr<GdiMeasuredDesktop> desk;
  std::unique_ptr<ui::Application> app;
};

TEST_P(DialogFit, OptionsAndAboutHoldTheirTexts) {
  ui::DialogPtr<TOptionForm> options(ui::NewForm<TOptionForm>(&MainForm()));
  ExpectTextsFit(*options);
  ui::DialogPtr<TAboutForm> about(ui::NewForm<TAboutForm>(&MainForm()));
  ExpectTextsFit(*about);
  // The clones-per-press field and its arrows sit in the label's run of blanks, covering
  // neither the words before it nor "個増える" after it, in every face that may stand in
  // for the named one. (Droid Sans Fallback, which a prefix with no Japanese face falls
  // back to, keeps only its texts whole: its run of blanks is far shorter than the field.)
  if (std::get<1>(GetParam()) == L"Droid Sans Fallback") return;
  const std::string text = options->IncLabel->Caption();
  const size_t blanks = text.find("\u3000"), after = text.find("個");
  const ui::Font& font = options->IncLabel->GetFont();
  const int32_t left = options->IncLabel->ClientBounds().left;
  EXPECT_LE(left + desk->MeasureText(font, text.substr(0, blanks)).width, options->IncEdit->ClientBounds().left);
  EXPECT_GE(left + desk->MeasureText(font, text.substr(0, after)).width, options->IncUpDown->ClientBounds().right);
}

// Where the face is missing, the substitute of its own widths is chosen over
// the first one installed.
TEST(DialogFonts, TheSubstituteOfTheFacesWidthsIsChosen) {
  for (const wchar_t* face : {L"IPAPGothic", L"Ume P Gothic"})
    if (!platform::win32::Fonts::FaceInstalled(face)) GTEST_SKIP() << "no IPA P Gothic and Ume P Gothic";
  EXPECT_EQ(platform::win32::Utf8(ChosenStandIn()), "Ume P Gothic");
}

// The face the layouts were made in keeps its own widths.
TEST(DialogFonts, TheDesignedFaceIsNotNarrowed) {
  if (!platform::win32::Fonts::FaceInstalled(L"Ume P Gothic")) GTEST_SKIP() << "no face of the designed widths";
  platform::win32::Fonts fonts(Identity());
  fonts.DrawWith(kDialogFace, L"Ume P Gothic");
  ui::Font f;
  f.SetName(kDialogFace);
  f.size = 9;
  f.charset = SHIFTJIS_CHARSET;
  for (int ppi : {96, 120, 144, 192}) {
    HFONT h = fonts.FontFor(f, ppi);
    LOGFONTW lf{};
    ASSERT_NE(GetObjectW(h, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfWidth, 0) << ppi;
  }
}

INSTANTIATE_TEST_SUITE_P(PixelsPerInchAndFace, DialogFit,
                         ::testing::Combine(::testing::Values(96, 120, 144, 192), ::testing::ValuesIn(StandIns())),
                         [](const auto& p) {
                           std::string face = platform::win32::Utf8(std::get<1>(p.param));
                           std::string name = std::to_string(std::get<0>(p.param)) + "_";
                           if (face == "?") face = "chosen";
                           for (char ch : face.empty() ? std::string("system") : face)
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

}  // namespace
}  // namespace zorplin::testing
