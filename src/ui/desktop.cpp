#include "ui/desktop.h"

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/color.h"

namespace ui {

namespace desktop {

Size ScreenSize() { return App().Platform().ScreenSize(); }
Rect WorkArea() { return App().Platform().WorkArea(); }
TimeOfDay LocalTime() { return App().Platform().LocalTime(); }
int PixelsPerInch() { return App().Platform().PixelsPerInch(); }
Point CursorPos() { return App().Platform().CursorPos(); }
void SetCursorPos(Point p) { App().Platform().SetCursorPos(p); }
bool AsyncKeyDown(uint16_t vk) { return App().Platform().AsyncKeyDown(vk); }

void SetForegroundWindow(Form& f) {
  f.BringToFront();
  App().Platform().SetForeground(&f);
}

void ForegroundApplication() { App().Platform().SetForeground(nullptr); }

bool WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) {
  return App().Platform().WinHelp(window, file, command, data);
}

void ReportHelpFailure(const std::string& document) {
  App().Platform().MessageBox(App().title, "ヘルプ ファイル " + document + " を開けません。", BoxIcon::Error);
}

void ReportNoBrowser(const std::string& document) {
  App().Platform().MessageBox(
      App().title, "ヘルプ ファイル " + document + " を開けません。Web ページを表示するプログラムが見つかりません。",
      BoxIcon::Error);
}

std::string HelpContextPage(const std::string& document, uint32_t context) {
  return ChangeFileExt(document, "-context-" + std::to_string(context) + ".html");
}

void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                  int show) {
  App().Platform().ShellExecute(verb, file, params, dir, show);
}

}  // namespace desktop

}  // namespace ui
