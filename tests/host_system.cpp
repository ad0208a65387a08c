#include "platform/posix/posix.h"
#include "tests/memory_files.h"

namespace zorplin::testing {

ui::System& HostSystem() {
  static platform::posix::System system;
  return system;
}

}  // namespace zorplin::testing
