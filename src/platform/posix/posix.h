#pragma once
// The system services of a POSIX system, shared by the Linux window backends
// and the headless one.
//
// Maps: files -> whole-file reads and replaces through a temporary file,
// fsync and rename (file_store.cpp); code page 932 -> the shared table of
// platform/cp932; the single-instance guard -> flock on a file in the user's
// runtime folder, else in the home (instance_guard.cpp); the executable's path ->
// /proc/self/exe; the environment -> getenv; an installed copy ->
// PREFIX/bin/NAME with the marker file PREFIX/share/NAME/installed; the
// user's settings folder -> $XDG_CONFIG_HOME/NAME (by default ~/.config/NAME),
// made with mode 0700 (system.cpp).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932/cp932.h"
#include "ui/system.h"

namespace platform::posix {

class FileStore : public ui::FileStore {
 public:
  ui::FileContents Read(const std::string& path) override;
  bool Replace(const std::string& path, std::string_view bytes) override;

 private:
  unsigned tempCounter_ = 0;
};

class System : public ui::System {
 public:
  // program: the name the program gives its files (its identity's instance
  // name), which names its own folder for guards in the home. Guards live in
  // lockFolder; empty: the user's runtime folder, else that folder.
  explicit System(std::string program, std::string lockFolder = {})
      : program_(std::move(program)), lockFolder_(std::move(lockFolder)) {}

  ui::FileStore& Files() override { return files_; }
  const ui::CodePage& Ansi() override { return cp_; }
  std::unique_ptr<ui::InstanceGuard> NewInstanceGuard() override;
  std::string ExecutablePath(const char* argv0) override;
  std::optional<std::string> Environment(const std::string& name) override;
  std::optional<std::string> InstalledDataFolder(const std::string& executable, const std::string& program) override;
  std::string UserSettingsFolder(const std::string& program) override;

  // The file an install leaves in the program's data folder.
  static constexpr const char* kInstallMarker = "installed";

  // Where guards may live, best first: the user's runtime folder, then a
  // folder named after the program in the XDG state and cache folders of the
  // home. Only folders that are the user's and that no one else can write.
  static std::vector<std::string> LockFolders(const std::string& program);

 private:
  std::string program_;
  std::string lockFolder_;
  FileStore files_;
  cp932::Cp932 cp_;
};

}  // namespace platform::posix
