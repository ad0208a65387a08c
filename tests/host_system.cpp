#include "platform/posix/posix.h"
#include "tests/memory_files.h"

namespace zorplin::testing {

ui::System& HostSystem() {
  static platform::posix::System system{"zorplin"};
  return system;
}

std::unique_ptr<ui::InstanceGuard> NewHostGuard(const std::string& folder) {
  return platform::posix::System("zorplin", folder).NewInstanceGuard();
}

}  // namespace zorplin::testing
