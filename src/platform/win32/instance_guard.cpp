// The single-instance guard: a named mutex. CreateMutexA makes or opens it in
// one step and tells which (ERROR_ALREADY_EXISTS), so of two starts at the same
// instant exactly one holds it; the system closes the handle however the
// process ends.
#include <windows.h>

#include "platform/win32/win32.h"

namespace platform::win32 {

namespace {

class MutexGuard : public ui::InstanceGuard {
 public:
  ~MutexGuard() override { Release(); }

  bool Acquire(const std::string& name) override {
    // A backslash would name a namespace.
    std::string safe;
    for (char c : name) safe += c == '\\' ? '_' : c;
    HANDLE h = CreateMutexA(nullptr, FALSE, safe.c_str());
    if (h == nullptr) return true;  // No guard can be had; run without one.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(h);
      return false;
    }
    mutex_ = h;
    return true;
  }

  void Release() override {
    // The mutex lives while a handle to it is open: closing ours lets the next
    // start make it anew.
    if (mutex_ != nullptr) CloseHandle(mutex_);
    mutex_ = nullptr;
  }

 private:
  HANDLE mutex_ = nullptr;
};

}  // namespace

std::unique_ptr<ui::InstanceGuard> System::NewInstanceGuard() { return std::make_unique<MutexGuard>(); }

}  // namespace platform::win32
