#pragma once
// Settings files kept in memory, so that tests never touch the disk unless
// they mean to; a test can also make the next writes fail.
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/system.h"

namespace zorplin::testing {

class MemoryFiles : public ui::FileStore {
 public:
  std::map<std::string, std::string> files;
  // Paths that are there but cannot be read (a folder, say).
  std::map<std::string, bool> unreadable;
  // Replaces that succeed before every later one fails; negative: all succeed.
  int writesLeft = -1;
  int reads = 0, writes = 0;
  // Reads, or replaces, that fail to get their memory.
  bool readsRunOutOfMemory = false, replacesRunOutOfMemory = false;

  ui::FileContents Read(const std::string& path) override {
    ++reads;
    if (readsRunOutOfMemory) throw std::bad_alloc();
    if (unreadable.count(path) != 0) return {ui::FileState::Unreadable, {}};
    auto it = files.find(path);
    if (it == files.end()) return {ui::FileState::Absent, {}};
    if (it->second.size() > kMaxBytes) return {ui::FileState::TooLarge, {}};
    return {ui::FileState::Read, it->second};
  }

  bool Replace(const std::string& path, std::string_view bytes) override {
    if (replacesRunOutOfMemory) throw std::bad_alloc();
    if (writesLeft == 0 || unreadable.count(path) != 0) return false;
    if (writesLeft > 0) --writesLeft;
    ++writes;
    files[path] = std::string(bytes);
    return true;
  }
};

// The system the tests run on: its code page, guard and process, here the
// POSIX one (tests/host_system.cpp) or the Windows one (tests/win32/).
ui::System& HostSystem();
// A single-instance guard of the host's kind; where the host keeps guards in
// files, they are kept in folder.
std::unique_ptr<ui::InstanceGuard> NewHostGuard(const std::string& folder);
inline const ui::CodePage& Ansi() { return HostSystem().Ansi(); }

// The host's services with the settings files in memory, unless a test puts
// another store (the disk's, say) in place.
class TestSystem : public ui::System {
 public:
  explicit TestSystem(ui::FileStore& store) : files(&store) {}
  ui::FileStore* files;

  ui::FileStore& Files() override { return *files; }
  const ui::CodePage& Ansi() override { return HostSystem().Ansi(); }
  std::unique_ptr<ui::InstanceGuard> NewInstanceGuard() override { return HostSystem().NewInstanceGuard(); }
  std::string ExecutablePath(const char* argv0) override { return HostSystem().ExecutablePath(argv0); }
  std::optional<std::string> Environment(const std::string& name) override {
    auto it = environment.find(name);
    return it != environment.end() ? std::optional<std::string>(it->second) : std::nullopt;
  }
  // The environment the program sees: empty unless a test sets it.
  std::map<std::string, std::string> environment;

  std::optional<std::string> InstalledDataFolder(const std::string& executable, const std::string& program) override {
    asked.push_back(executable + " " + program);
    return installedData;
  }
  std::string UserSettingsFolder(const std::string& program) override {
    asked.push_back(program);
    return settingsFolder;
  }
  // Not installed unless a test says where its data lies.
  std::optional<std::string> installedData;
  std::string settingsFolder = "/home/user/.config/zorplin/";
  // What the program asked of the two above.
  std::vector<std::string> asked;
};

}  // namespace zorplin::testing
