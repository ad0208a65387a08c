#include "app/winmain.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "family/main_form.h"
#include "resources/main_icon.h"
#include "settings/location.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/exception.h"
#include "ui/system.h"

namespace zorplin {

namespace {

// The platform's cap stands unless the user says otherwise: a test that wants
// to reach it quickly, or a desktop that holds fewer windows, lowers it; a
// desktop that holds more, or a benchmark of large families, raises it, but
// never past the program's own limit.
void SetWindowCap(ui::Application& app) {
  std::optional<std::string> cap = app.System().Environment("ZORPLIN_WINDOW_CAP");
  if (!cap) return;
  char* end = nullptr;
  unsigned long long n = std::strtoull(cap->c_str(), &end, 10);
  if (end != cap->c_str() && *end == '\0' && (*cap)[0] >= '0' && (*cap)[0] <= '9' && n > 0 &&
      n <= ui::Application::kMaxWindows)
    app.windowCap = static_cast<size_t>(n);
}

}  // namespace

int WinMain(ui::Application& app, ui::InstanceGuard& guard) {
  // Taking the guard is one atomic step, so two starts at the same instant
  // cannot both get past it.
  if (!guard.Acquire(kInstanceMutexName)) return 1;
  SetWindowCap(app);
  try {
    app.title = "Zorplin";
    app.helpFile = "Zorplin.hlp";
    app.icon = &res::MainIcon();
    app.CreateForm<TMainForm>(settings::MainFormFiles(app));
    app.Run();
  } catch (const ui::Exception& e) {
    app.ShowException(e);
  }
  return 0;
}

}  // namespace zorplin
