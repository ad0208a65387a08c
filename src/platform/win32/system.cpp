// The process: the executable's path from GetModuleFileNameW, the environment
// from GetEnvironmentVariableW, the arguments split from GetCommandLineW;
// UTF-8 all.
#include <windows.h>

#include "platform/win32/win32.h"

namespace platform::win32 {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The shell's rule (CommandLineToArgvW), without loading the shell: the
// program's name ends at the first blank or at its closing quote; then 2n
// backslashes and a quote are n backslashes and a quote that opens or closes
// a quoted run, 2n + 1 and a quote are n and a literal quote, other
// backslashes are themselves; of consecutive quotes every third is literal.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  std::vector<std::wstring> args;
  size_t i = 0;
  const size_t n = line.size();
  std::wstring name;
  if (i < n && line[i] == L'"') {
    for (++i; i < n && line[i] != L'"'; ++i) name += line[i];
    if (i < n) ++i;
  } else {
    for (; i < n && line[i] != L' ' && line[i] != L'\t'; ++i) name += line[i];
  }
  args.push_back(std::move(name));
  auto blank = [&](size_t at) { return at < n && (line[at] == L' ' || line[at] == L'\t'); };
  while (blank(i)) ++i;
  if (i >= n) return args;
  std::wstring arg;
  int quotes = 0;
  size_t backslashes = 0;
  while (i < n) {
    wchar_t c = line[i];
    if (blank(i) && quotes == 0) {
      args.push_back(std::move(arg));
      arg.clear();
      while (blank(i)) ++i;
      if (i >= n) return args;
      backslashes = 0;
    } else if (c == L'\\') {
      arg += c;
      ++backslashes;
      ++i;
    } else if (c == L'"') {
      if (backslashes % 2 == 0) {
        arg.resize(arg.size() - backslashes / 2);
        ++quotes;
      } else {
        arg.resize(arg.size() - backslashes / 2 - 1);
        arg += L'"';
      }
      ++i;
      backslashes = 0;
      for (; i < n && line[i] == L'"'; ++i) {
        if (++quotes == 3) {
          arg += L'"';
          quotes = 0;
        }
      }
      if (quotes == 2) quotes = 0;
    } else {
      arg += c;
      backslashes = 0;
      ++i;
    }
  }
  args.push_back(std::move(arg));
  return args;
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  std::vector<std::wstring> all = SplitCommandLine(GetCommandLineW());
  for (size_t i = 1; i < all.size(); ++i) args.push_back(Utf8(all[i]));
  return args;
}

std::string System::ExecutablePath(const char* argv0) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return argv0 != nullptr ? argv0 : "";
    // A path that filled the buffer may have been cut.
    if (n < buf.size()) return Utf8(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> System::Environment(const std::string& name) {
  std::wstring wname = Wide(name);
  std::wstring buf(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    // Zero is an empty value as well as a missing one; the error tells them apart.
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < buf.size()) return Utf8(std::wstring_view(buf.data(), n));
    buf.resize(n);  // n counts the terminating NUL here
  }
}

namespace {

std::string Folder(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// An installer leaves the file "installed" beside the executable; its data
// (the help document) lies there too. A copy unpacked from the zip has none.
std::optional<std::string> System::InstalledDataFolder(const std::string& executable, const std::string&) {
  std::string folder = Folder(executable);
  if (folder.empty()) return std::nullopt;
  DWORD attributes = GetFileAttributesW(Wide(folder + "installed").c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return folder;
}

// %APPDATA%\Program, made if missing.
std::string System::UserSettingsFolder(const std::string& program) {
  std::optional<std::string> base = Environment("APPDATA");
  if (!base || base->empty()) return {};
  while (!base->empty() && (base->back() == '\\' || base->back() == '/')) base->pop_back();
  std::string folder = *base + "\\" + program;
  // A folder that cannot be made shows up when the file in it is written.
  CreateDirectoryW(Wide(folder).c_str(), nullptr);
  return folder + "\\";
}

}  // namespace platform::win32
