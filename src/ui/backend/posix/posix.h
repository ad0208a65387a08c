#pragma once
// Services every Linux backend shares.
#include <memory>
#include <string>

#include "ui/desktop.h"

namespace ui::posix {

// A lock held on a file in the user's runtime folder: per session, gone with
// the process however it ends.
std::unique_ptr<InstanceGuard> MakeInstanceGuard(std::string folder = {});

// The user's runtime folder ($XDG_RUNTIME_DIR, else a private folder in /tmp).
std::string RuntimeFolder();

// Full path of the running executable.
std::string ExecutablePath(const char* argv0);

}  // namespace ui::posix
