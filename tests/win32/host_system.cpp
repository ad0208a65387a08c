// The Windows build of the tests runs on the Windows System.
#include "platform/win32/win32.h"
#include "tests/memory_files.h"

namespace zorplin::testing {

ui::System& HostSystem() {
  static platform::win32::System system;
  return system;
}

// A named mutex is the session's, wherever the test keeps its files.
std::unique_ptr<ui::InstanceGuard> NewHostGuard(const std::string&) { return HostSystem().NewInstanceGuard(); }

}  // namespace zorplin::testing
