#pragma once

#include "resources/version.h"

namespace ui {
class Application;
class InstanceGuard;
}  // namespace ui

namespace zorplin {

inline constexpr const char* kInstanceMutexName = "Zorplin" ZORPLIN_VERSION;

// The process entry: refuses a second copy, creates the parent button window
// as the main form and runs the loop. Returns the exit code with the guard
// still held: the settings are written when the application destroys the
// main form, and the caller lets the guard go after that, so a new start
// reads what this one wrote.
int WinMain(ui::Application& app, ui::InstanceGuard& guard);

}  // namespace zorplin
