#pragma once
// Whole-file access for the settings file: a read, and a replace that never
// leaves a half-written file. The backend provides the system's store.
#include <string>
#include <string_view>

namespace ui {

enum class FileState { Absent, Read, Unreadable };

struct FileContents {
  FileState state = FileState::Absent;
  std::string bytes;
};

class FileStore {
 public:
  virtual ~FileStore() = default;
  // Absent: nothing at the path. Unreadable: something is there that cannot be
  // read as a file (a folder, no permission).
  virtual FileContents Read(const std::string& path) = 0;
  // Replaces the file (or creates it) in one step: afterwards it holds either
  // the old bytes or all the new ones. False if that could not be done.
  virtual bool Replace(const std::string& path, std::string_view bytes) = 0;
};

// The store of the running system.
FileStore& SystemFileStore();

// The store that settings files use: the system's, unless a test put another
// one in place for as long as a ScopedFileStore lives.
FileStore& Files();

class ScopedFileStore {
 public:
  explicit ScopedFileStore(FileStore& store);
  ~ScopedFileStore();
  ScopedFileStore(const ScopedFileStore&) = delete;
  ScopedFileStore& operator=(const ScopedFileStore&) = delete;

 private:
  FileStore* previous_;
};

}  // namespace ui
