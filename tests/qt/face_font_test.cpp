// Which installed face draws a face name of the program's substitution table:
// the name's own font where the desktop has it under any of its names, else
// the first substitute it has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <string_view>

#include "platform/qt/qt_backend.h"
#include "platform/qt_look/look.h"
#include "ui/font.h"

namespace zorplin::testing {
namespace {

using namespace std::string_view_literals;

TEST(FaceFont, AFaceNameIsDrawnByItsOwnFontOrItsFirstInstalledSubstitute) {
  static int argc = 3;
  static char arg0[] = "face_font", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);

  // IPA P Gothic is listed as "IPAPGothic" first and "IPA Pゴシック" second,
  // as a Windows face would be under its Latin and its Japanese name; the
  // setup installs it and Ume P Gothic.
  static constexpr std::string_view kUme[] = {"Nowhere Sans"sv, "Ume P Gothic"sv};
  static constexpr ui::FontSubstitution kTable[] = {{"IPA Pゴシック"sv, kUme}, {"Nowhere Gothic"sv, kUme}};
  const ui::ProgramIdentity identity{"facefont"sv, "FaceFont"sv, kTable};
  struct Case {
    const char* name;
    const char* drawnBy;
  } const cases[] = {
      {"IPA Pゴシック", "IPAPGothic"},     // installed by its second name: its own font
      {"Nowhere Gothic", "Ume P Gothic"},  // missing: the first substitute installed
      {"DejaVu Sans", "DejaVu Sans"},      // not in the table
  };
  for (bool check : {true, false}) {
    platform::qt::Look look;
    look.UseSubstitutions(identity, check ? platform::qt::FamilyInstalled : nullptr);
    for (const Case& c : cases) {
      ui::Font font;
      font.SetName(c.name);
      font.size = 12;
      EXPECT_EQ(QFontInfo(look.FontFor(font, 96)).family().toStdString(), c.drawnBy)
          << c.name << (check ? " asked for by what fontconfig has" : " left to Qt");
    }
  }
}

}  // namespace
}  // namespace zorplin::testing
