// The single-instance guard: flock on a lock file in a folder only the user
// can write, taken in one step and let go by the kernel however the process
// ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/posix/posix.h"

namespace platform::posix {

namespace {

std::string Variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v == '/' ? v : "";
}

// A folder another user can neither write nor replace: the user's own, and
// writable by nobody else.
bool Safe(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// folder/name, made private where it is missing, if both are safe.
std::string SafeSubfolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || !Safe(folder)) return {};
  std::string sub = folder + "/" + name;
  ::mkdir(sub.c_str(), 0700);
  struct stat st {};
  // Never through a link, which could lead anywhere.
  if (::lstat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !Safe(sub)) return {};
  return sub;
}

// The XDG base folder in the home ("$HOME/.local/state"), made private where
// it is missing, if the home and every folder on the way are safe.
std::string HomeFolder(const char* variable, std::initializer_list<const char*> fallback) {
  if (std::string set = Variable(variable); !set.empty()) {
    ::mkdir(set.c_str(), 0700);
    return Safe(set) ? set : "";
  }
  std::string folder = Variable("HOME");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const char* part : fallback) folder = SafeSubfolder(folder, part);
  return folder;
}

std::string HostName() {
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  return host;
}

std::string FileName(const std::string& name) {
  std::string safe;
  for (char c : name) safe += (c == '/' || c == '\0') ? '_' : c;
  return safe;
}

class FileLockGuard : public ui::InstanceGuard {
 public:
  FileLockGuard(std::string program, std::string folder) : program_(std::move(program)), folder_(std::move(folder)) {}
  ~FileLockGuard() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Acquire(const std::string& name) override {
    std::vector<std::string> paths;
    if (!folder_.empty()) {
      paths.push_back(folder_ + "/" + FileName(name) + ".lock");
    } else {
      for (const std::string& folder : System::LockFolders(program_))
        // A home may be shared by several machines, each with its own session.
        paths.push_back(folder + "/" +
                        FileName(folder == Variable("XDG_RUNTIME_DIR") ? name : name + "-" + HostName()) + ".lock");
    }
    for (const std::string& path : paths) {
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
      if (fd < 0) continue;
      struct stat st {};
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        continue;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return true;
      }
      int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return false;
    }
    std::fprintf(stderr, "%s: no folder of this user's own to hold the single-instance lock in; running without it.\n",
                 name.c_str());
    return true;
  }

  void Release() override {
    // The descriptor stays open, like a handle kept until the process ends.
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }

 private:
  std::string program_;
  std::string folder_;
  int fd_ = -1;
};

}  // namespace

std::vector<std::string> System::LockFolders(const std::string& program) {
  std::vector<std::string> folders;
  if (std::string runtime = Variable("XDG_RUNTIME_DIR"); !runtime.empty() && Safe(runtime)) folders.push_back(runtime);
  if (program.empty()) return folders;
  for (const std::string& base :
       {HomeFolder("XDG_STATE_HOME", {".local", "state"}), HomeFolder("XDG_CACHE_HOME", {".cache"})})
    if (std::string folder = SafeSubfolder(base, FileName(program)); !folder.empty()) folders.push_back(folder);
  return folders;
}

std::unique_ptr<ui::InstanceGuard> System::NewInstanceGuard() {
  return std::make_unique<FileLockGuard>(program_, lockFolder_);
}

}  // namespace platform::posix
