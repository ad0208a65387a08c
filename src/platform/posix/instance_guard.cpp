// The single-instance guard: flock on NAME.lock in the user's runtime folder,
// taken in one step and let go by the kernel however the process ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix.h"

namespace platform::posix {

namespace {

class FileLockGuard : public ui::InstanceGuard {
 public:
  explicit FileLockGuard(std::string folder) : folder_(std::move(folder)) {}
  ~FileLockGuard() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Acquire(const std::string& name) override {
    std::string safe;
    for (char c : name) safe += (c == '/' || c == '\0') ? '_' : c;
    std::string path = (folder_.empty() ? System::RuntimeFolder() : folder_) + "/" + safe + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;  // No guard can be had; run without one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      return err != EWOULDBLOCK;
    }
    fd_ = fd;
    return true;
  }

  void Release() override {
    // The descriptor stays open, like a handle kept until the process ends.
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }

 private:
  std::string folder_;
  int fd_ = -1;
};

}  // namespace

std::string System::RuntimeFolder() {
  if (const char* d = std::getenv("XDG_RUNTIME_DIR"); d != nullptr && *d == '/') {
    struct stat st {};
    if (::stat(d, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return d;
  }
  std::string dir = "/tmp/zorplin-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return dir;
  return "/tmp";
}

std::unique_ptr<ui::InstanceGuard> System::NewInstanceGuard() { return std::make_unique<FileLockGuard>(lockFolder_); }

}  // namespace platform::posix
