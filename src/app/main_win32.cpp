// Process entry on Windows: the Win32 backend over the Windows services. A GUI
// program (-mwindows) whose C runtime still starts at main.
#include <cstdio>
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
    {
      ui::Application app(backend, args);
      rc = zorplin::WinMain(app, *guard);
    }  // the forms are destroyed here, after the loop, as the shutdown does
  }
  return rc;
}
