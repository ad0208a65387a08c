#pragma once
// Settings files kept in memory, so that tests never touch the disk unless
// they mean to; a test can also make the next writes fail.
#include <map>
#include <string>
#include <string_view>

#include "ui/file_store.h"

namespace zorplin::testing {

class MemoryFiles : public ui::FileStore {
 public:
  std::map<std::string, std::string> files;
  // Paths that are there but cannot be read (a folder, say).
  std::map<std::string, bool> unreadable;
  // Replaces that succeed before every later one fails; negative: all succeed.
  int writesLeft = -1;
  int reads = 0, writes = 0;

  ui::FileContents Read(const std::string& path) override {
    ++reads;
    if (unreadable.count(path) != 0) return {ui::FileState::Unreadable, {}};
    auto it = files.find(path);
    if (it == files.end()) return {ui::FileState::Absent, {}};
    return {ui::FileState::Read, it->second};
  }

  bool Replace(const std::string& path, std::string_view bytes) override {
    if (writesLeft == 0 || unreadable.count(path) != 0) return false;
    if (writesLeft > 0) --writesLeft;
    ++writes;
    files[path] = std::string(bytes);
    return true;
  }
};

}  // namespace zorplin::testing
