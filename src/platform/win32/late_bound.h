#pragma once
// What the first button does not need is loaded when it is first needed: the
// shell (shell32), the common dialogs (comdlg32) and the themed controls of
// common controls 6, so a start maps only the DLLs it draws with.
//
// Maps: a late function -> LoadLibraryA and GetProcAddress, once; the themed
// controls -> an activation context from the executable's controls manifest
// (resource 3), active while dialogs, menus and boxes are made and run.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <commdlg.h>
// clang-format on

namespace platform::win32 {

// The function named "dll!Function", or nullptr when the system has none.
// The whole name stays in the executable as written, where the import check
// (tests/win32/check_imports.py) finds it, so keep it a literal.
void (*LateBound(const char* dllAndFunction))();

template <class F>
F* Late(const char* dllAndFunction) {
  // The one cast that matches every function type.
  return reinterpret_cast<F*>(LateBound(dllAndFunction));
}

// Common controls 6 for the windows, menus and boxes made while it lives.
class ThemedControls {
 public:
  ThemedControls();
  ~ThemedControls();
  ThemedControls(const ThemedControls&) = delete;
  ThemedControls& operator=(const ThemedControls&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

// The shell's open action: true when it started something.
bool ShellOpen(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* params, const wchar_t* dir,
               int show);
// Opens the file with the handler of a file class (L"http": the browser).
bool OpenAs(HWND owner, const wchar_t* fileClass, const wchar_t* file, int show);
BOOL NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

}  // namespace platform::win32
