// The screen's metrics the backend keeps for a turn of the loop are read
// again on the next: a work area changed between two presses is the one the
// second press places its clones in.
#include <gtest/gtest.h>

#include "app/identity.h"
#include "platform/win32/win32_backend.h"
#include "tests/memory_files.h"

// After the library's headers, for windows.h's macros.
#include <windows.h>

namespace zorplin::testing {
namespace {

ui::Rect Read() {
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

void Write(ui::Rect a) {
  RECT r{a.left, a.top, a.right, a.bottom};
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &r, 0);
}

TEST(Win32Metrics, AWorkAreaChangedIsSeenOnceTheLoopTakesAMessage) {
  platform::win32::Win32Backend backend(HostSystem(), Identity());
  const ui::Rect saved = Read();
  ASSERT_EQ(backend.WorkArea(), saved);
  const ui::Rect changed{saved.left, saved.top, saved.right, saved.bottom - 20};
  Write(changed);
  if (Read() != changed) GTEST_SKIP() << "this system keeps no work area of its own";
  // Quietly, as a panel that appears changes it: no announcement to the windows.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  backend.DispatchPending();
  EXPECT_EQ(backend.WorkArea(), changed);
  Write(saved);
}

}  // namespace
}  // namespace zorplin::testing
