// Process entry on Linux: the Qt backend on X11 and the posix guard.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "ui/application.h"
#include "ui/backend/posix/posix.h"
#include "ui/backend/qt/qt_backend.h"

int main(int argc, char** argv) {
  // Placing windows is the whole toy, and only X11 lets a program do that:
  // on a Wayland session run through XWayland.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((platform == nullptr || *platform == '\0') && std::getenv("WAYLAND_DISPLAY") != nullptr)
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!ui::qt::DisplayAvailable()) {
    std::fprintf(stderr,
                 "zorplin: no X display to show the buttons on (DISPLAY=%s).\n"
                 "Start it from a desktop session, or use scripts/run.sh, which starts a virtual display.\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 2;
  }

  std::vector<std::string> args;
  args.push_back(ui::posix::ExecutablePath(argv[0]));
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  auto guard = ui::posix::MakeInstanceGuard();
  int rc;
  {
    ui::qt::QtBackend backend(argc, argv);
    {
      ui::Application app(backend, args);
      // A desktop that holds fewer windows, or a test that wants to reach the
      // cap quickly, may lower it; it is never raised.
      if (const char* cap = std::getenv("ZORPLIN_WINDOW_CAP"); cap != nullptr) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(cap, &end, 10);
        if (end != cap && *end == '\0' && n > 0 && n < app.windowCap) app.windowCap = static_cast<size_t>(n);
      }
      rc = zorplin::WinMain(app, *guard);
    }  // the forms are destroyed here, after the loop, as the shutdown does
  }
  return rc;
}
