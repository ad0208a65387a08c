#include "app/winmain.h"

#include "family/main_form.h"
#include "resources/main_icon.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/exception.h"

namespace zorplin {

int WinMain(ui::Application& app, ui::InstanceGuard& guard) {
  // Taking the guard is one atomic step, so two starts at the same instant
  // cannot both get past it.
  if (!guard.Acquire(kInstanceMutexName)) return 1;
  try {
    app.title = "Zorplin";
    app.helpFile = "Zorplin.hlp";
    app.icon = &res::MainIcon();
    app.CreateForm<TMainForm>();
    app.Run();
  } catch (const ui::Exception& e) {
    app.ShowException(e);
  }
  guard.Release();
  return 0;
}

}  // namespace zorplin
