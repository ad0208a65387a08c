// Process entry on Windows: the Win32 backend over the Windows services. A GUI
// program (-mwindows) whose C runtime still starts at main.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/identity.h"
#include "app/winmain.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_backend.h"
#include "ui/application.h"

int main() {
  platform::win32::System system;
  std::vector<std::string> args;
  args.push_back(system.ExecutablePath(nullptr));
  for (std::string& a : platform::win32::CommandLineArguments()) args.push_back(std::move(a));

  auto guard = system.NewInstanceGuard();
  int rc;
  {
    platform::win32::Win32Backend backend(system, zorplin::Identity());
    if (std::string why = backend.CannotRun(); !why.empty()) {
      std::fprintf(stderr, "zorplin: %s.\n", why.c_str());
      return 2;
    }
    std::optional<ui::Application> app(std::in_place, backend, args);
    // At the end of the session the shutdown is finished right there: the
    // forms are destroyed (the settings written) and the process ends.
    backend.onSessionEnd = [&] {
      app.reset();
      guard->Release();
      std::exit(0);
    };
    rc = zorplin::WinMain(*app, *guard);
    app.reset();       // the forms are destroyed here, after the loop, as the shutdown does
    guard->Release();  // after the save, so a new start reads what this one wrote
  }
  return rc;
}
