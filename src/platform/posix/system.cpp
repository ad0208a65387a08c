// The process: the executable's path from /proc/self/exe, the environment
// from getenv.
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/posix/posix.h"

namespace platform::posix {

std::string System::ExecutablePath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  if (argv0 != nullptr) {
    if (char* r = ::realpath(argv0, nullptr)) {
      std::string s = r;
      std::free(r);
      return s;
    }
    return argv0;
  }
  return {};
}

std::optional<std::string> System::Environment(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace platform::posix
