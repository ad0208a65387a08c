#pragma once
// The system services of Windows, for the Win32 backend and the headless one
// in the Windows build of the tests.
//
// Maps: files -> CreateFileW reads, and replaces through a flushed temporary
// file and MoveFileExW (file_store.cpp); code page 932 -> the shared table of
// platform/cp932, the same as on Linux; the single-instance guard -> a named
// mutex from CreateMutexA (instance_guard.cpp); the executable's path ->
// GetModuleFileNameW; the environment -> GetEnvironmentVariableW. Paths and
// values are UTF-8 here and wide at every call.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932/cp932.h"
#include "ui/system.h"

namespace platform::win32 {

// UTF-8 to UTF-16 and back (a malformed sequence becomes U+FFFD).
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A command line split as the shell splits it, the program's name first.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);
// The process's arguments after the program's name, UTF-8, split as the
// shell splits them.
std::vector<std::string> CommandLineArguments();

class FileStore : public ui::FileStore {
 public:
  ui::FileContents Read(const std::string& path) override;
  bool Replace(const std::string& path, std::string_view bytes) override;
  // The file written where it stands, what Replace does in a folder that
  // refuses its temporary file: all the bytes, the rest cut off, flushed.
  // Fails for a file that any other handle holds open.
  static bool WriteInPlace(const std::wstring& path, std::string_view bytes);

 private:
  unsigned tempCounter_ = 0;
};

class System : public ui::System {
 public:
  ui::FileStore& Files() override { return files_; }
  const ui::CodePage& Ansi() override { return cp_; }
  std::unique_ptr<ui::InstanceGuard> NewInstanceGuard() override;
  std::string ExecutablePath(const char* argv0) override;
  std::optional<std::string> Environment(const std::string& name) override;
  std::optional<std::string> InstalledDataFolder(const std::string& executable, const std::string& program) override;
  std::string UserSettingsFolder(const std::string& program) override;

 private:
  FileStore files_;
  cp932::Cp932 cp_;
};

}  // namespace platform::win32
