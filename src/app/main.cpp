// Process entry on Linux: the Qt backend on X11 over the POSIX services.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/identity.h"
#include "app/winmain.h"
#include "platform/posix/posix.h"
#include "platform/qt/qt_backend.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  // Placing windows is the whole toy, and only X11 lets a program do that:
  // on a Wayland session run through XWayland.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((platform == nullptr || *platform == '\0') && std::getenv("WAYLAND_DISPLAY") != nullptr)
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!platform::qt::QtBackend::DisplayAvailable(argc, argv)) {
    std::fprintf(stderr,
                 "zorplin: no X display to show the buttons on (%s).\n"
                 "Start it from a desktop session, or use scripts/run.sh, which starts a virtual display.\n",
                 platform::qt::QtBackend::DisplayName(argc, argv).c_str());
    return 2;
  }

  platform::posix::System system;
  std::vector<std::string> args;
  args.push_back(system.ExecutablePath(argv[0]));
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  auto guard = system.NewInstanceGuard();
  int rc;
  {
    platform::qt::QtBackend backend(argc, argv, system, zorplin::Identity());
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
