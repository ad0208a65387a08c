// The shell of the Win32 backend: help, and files opened by their handlers.
#include "platform/win32/state.h"

namespace platform::win32 {

namespace {

// A bare file name lies beside the executable, where the help viewer would
// look for it too.
std::wstring BesideExecutable(const std::string& file) {
  std::wstring name = Wide(file);
  const bool bare = name.find_first_of(L"\\/:") == std::wstring::npos;
  if (!bare) return name;
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return name;
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  return exe.substr(0, exe.find_last_of(L"\\/") + 1) + name;
}

bool IsFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The help file itself when it is there; else the help document shipped in
// its place, at the same topic, in the user's browser; else the box a help
// viewer shows for a file it cannot open.
bool Win32Backend::WinHelp(ui::NativeHandle window, const std::string& file, uint32_t command, uint32_t data) {
  const std::wstring help = BesideExecutable(file);
  if (IsFile(help)) {
    std::string ansi(WideCharToMultiByte(CP_ACP, 0, help.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, help.c_str(), -1, ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr);
    HWND owner = window ? WindowOf(window) : s_->app;
    return WinHelpA(owner, ansi.c_str(), command, data) != 0;
  }
  if (command != HELP_CONTEXT) return true;  // the same numbers as the library's
  const std::wstring doc = BesideExecutable(ui::ChangeFileExt(file, ".html"));
  if (IsFile(doc)) {
    // The topic's own page, shipped beside the document, which the shell
    // opens by its plain path; without it the document's top.
    std::wstring page = Wide(ui::desktop::HelpContextPage(Utf8(doc), data));
    if (!IsFile(page)) page = doc;
    // The browser is what opens web addresses; a system without one for
    // them may still open pages.
    if (OpenAs(s_->app, L"http", page.c_str(), SW_SHOWNORMAL) ||
        ShellOpen(s_->app, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL))
      return true;
  }
  if (ui::Application::Exists()) ui::desktop::ReportHelpFailure(Utf8(doc));
  return false;
}

void Win32Backend::ShellExecute(const std::string& verb, const std::string& file, const std::string& params,
                                const std::string& dir, int show) {
  std::wstring v = Wide(verb), f = Wide(file), p = Wide(params), d = Wide(dir);
  ShellOpen(s_->app, v.empty() ? nullptr : v.c_str(), f.c_str(), p.empty() ? nullptr : p.c_str(),
            d.empty() ? nullptr : d.c_str(), show);
}

}  // namespace platform::win32
