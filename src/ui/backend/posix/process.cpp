/*
 * Finds the running program's path: the /proc link first, then argv0 resolved by realpath, then
 * argv0 as given, and an empty string without one.
 */
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "ui/backend/posix/posix.h"

namespace ui::posix {

std::string ExecutablePath(const char* argv0) {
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

}  // namespace ui::posix
