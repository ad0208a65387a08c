// Process entry on Linux: the Qt backend on X11 over the POSIX services.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/identity.h"
#include "app/winmain.h"
#include "platform/posix/posix.h"
#include "platform/qt/qt_backend.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  // Asked for the usage or the version: answered here, with no display and
  // without the instance guard, so it works beside a running copy.
  std::vector<std::string> args(argv, argv + argc);
  if (zorplin::Request r = zorplin::CommandLineRequest(args); r != zorplin::Request::Run) {
    std::string text =
        r == zorplin::Request::Usage
            ? zorplin::UsageText("$XDG_CONFIG_HOME/zorplin/zorplin.ini (既定では ~/.config/zorplin/zorplin.ini)")
            : zorplin::VersionText();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // Placing windows is the whole toy, and only X11 lets a program do that:
  // it runs on xcb (through XWayland on a Wayland session) whatever platform
  // the environment names, and says so when it was asked for another.
  const char* named = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = named != nullptr ? named : "";
  if (platform != "xcb" && platform.rfind("xcb:", 0) != 0) {
    if (!platform.empty())
      std::fprintf(stderr,
                   "zorplin: runs on X11 only, where it can place its windows; QT_QPA_PLATFORM=%s is not used.\n",
                   platform.c_str());
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  const ui::ProgramIdentity& identity = zorplin::Identity();
  platform::posix::System system{std::string(identity.instanceName)};
  if (args.empty()) args.emplace_back();
  args[0] = system.ExecutablePath(argc > 0 ? argv[0] : nullptr);

  // Checked before Qt starts, which aborts the process where it cannot
  // connect, and runs elsewhere when -platform names another platform.
  if (std::string why = platform::qt::QtBackend::CannotStart(argc, argv); !why.empty()) {
    const bool installed = system.InstalledDataFolder(args[0], std::string(identity.instanceName)).has_value();
    std::fprintf(stderr, "zorplin: %s.\n%s\n", why.c_str(),
                 installed ? "Start it from a desktop session on X11 (or XWayland), with DISPLAY set."
                           : "Start it from a desktop session, or use scripts/run.sh, which starts a virtual display.");
    return 2;
  }

  auto guard = system.NewInstanceGuard();
  int rc;
  {
    platform::qt::QtBackend backend(argc, argv, system, identity);
    if (std::string why = backend.CannotRun(); !why.empty()) {
      std::fprintf(stderr, "zorplin: %s.\n", why.c_str());
      return 2;
    }
    {
      ui::Application app(backend, args);
      rc = zorplin::WinMain(app, *guard);
    }  // the forms are destroyed here, after the loop, as the shutdown does
    // The settings are written: a new start may run, while the toolkit ends.
    guard->Release();
  }
  return rc;
}
