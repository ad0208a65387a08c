#include "platform/win32/late_bound.h"

#include <cstring>
#include <string>

namespace platform::win32 {

void (*LateBound(const char* dllAndFunction))() {
  const char* bang = std::strchr(dllAndFunction, '!');
  if (bang == nullptr) return nullptr;
  std::string dll(dllAndFunction, bang);
  // The system's own DLLs: LoadLibrary finds them in the system folder, and
  // a loaded one only gains a reference.
  HMODULE module = LoadLibraryA(dll.c_str());
  if (module == nullptr) return nullptr;
  FARPROC f = GetProcAddress(module, bang + 1);
  return reinterpret_cast<void (*)()>(f);
}

namespace {

// Made on first use and kept for the process's life.
HANDLE ThemedContext() {
  static HANDLE context = [] {
    wchar_t exe[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    ACTCTXW ac{};
    ac.cbSize = sizeof ac;
    ac.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ac.hModule = GetModuleHandleW(nullptr);
    ac.lpSource = exe;
    ac.lpResourceName = MAKEINTRESOURCEW(3);
    return CreateActCtxW(&ac);
  }();
  return context;
}

}  // namespace

ThemedControls::ThemedControls() {
  HANDLE context = ThemedContext();
  // Without the context the controls are the system's plain ones.
  if (context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context, &cookie_) != 0;
}

ThemedControls::~ThemedControls() {
  if (active_) DeactivateActCtx(0, cookie_);
}

bool ShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* params, const wchar_t* dir,
               int show) {
  static auto* shellExecute = Late<decltype(::ShellExecuteW)>("shell32.dll!ShellExecuteW");
  if (shellExecute == nullptr) return false;
  return reinterpret_cast<INT_PTR>(shellExecute(owner, verb, file, params, dir, show)) > 32;
}

bool OpenAs(HWND owner, const wchar_t* fileClass, const wchar_t* file, int show) {
  static auto* shellExecuteEx = Late<decltype(::ShellExecuteExW)>("shell32.dll!ShellExecuteExW");
  if (shellExecuteEx == nullptr) return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = L"open";
  info.lpFile = file;
  info.lpClass = fileClass;
  info.nShow = show;
  return shellExecuteEx(&info) != 0;
}

BOOL NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
  static auto* notify = Late<decltype(::Shell_NotifyIconA)>("shell32.dll!Shell_NotifyIconA");
  return notify != nullptr ? notify(message, data) : FALSE;
}

}  // namespace platform::win32
