// The settings file on a POSIX file system. A replace writes a temporary file
// beside the target, flushes it to the disk and renames it over the target,
// so a process killed at any moment leaves the old file or the new one. In a
// folder that refuses the temporary file the file is written in place.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/posix/posix.h"

namespace platform::posix {

using ui::FileContents;
using ui::FileState;

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// In a sticky folder that anyone may write, a link is followed, and a folder
// gone through, only when it is the user's own or the folder owner's, as the
// kernel's protected_symlinks rule has it for links: no other user can then
// plant one that leads this process, root's say, to a file of its own or
// into a folder of its own. The rule holds for every link and folder on the
// way, walked as the system resolves the path; a read keeps it as well, so
// that a planted one neither feeds the program settings nor gets its file
// written by the save that follows.
bool MayFollow(const std::string& path) {
  // at: the folder reached, with no link in it ("" for the root); rest: what
  // is still to walk, the targets of links put in front of it.
  std::string at = path.starts_with('/') ? "" : ".", rest = path;
  int links = 0;
  for (;;) {
    size_t begin = rest.find_first_not_of('/');
    if (begin == std::string::npos) return true;
    size_t end = rest.find('/', begin);
    std::string name = rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    rest.erase(0, end == std::string::npos ? rest.size() : end);
    if (name == ".") continue;
    std::string next = at;
    next += '/';
    next += name;
    struct stat entry {};
    // Nothing there: nothing planted either; the open tells what it finds.
    if (::lstat(next.c_str(), &entry) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (S_ISLNK(entry.st_mode) || S_ISDIR(entry.st_mode)) {
      struct stat dir {};
      if (::stat(at.empty() ? "/" : at.c_str(), &dir) != 0) return false;
      const bool open = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
      if (open && entry.st_uid != ::geteuid() && entry.st_uid != dir.st_uid) return false;
    }
    if (!S_ISLNK(entry.st_mode)) {
      at = std::move(next);
      continue;
    }
    if (++links > 40) return false;  // a loop, which the system would not follow either
    char to[PATH_MAX];
    ssize_t n = ::readlink(next.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<size_t>(n) == sizeof to) return false;
    if (to[0] == '/') at.clear();
    rest.insert(0, to, static_cast<size_t>(n));
  }
}

// A link to the settings file is followed, so the file it names is replaced
// and the link stays.
std::string Target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string r = real;
    std::free(real);
    return r;
  }
  return path;
}

// The process id in the name of a temporary file of target's ("NAME.~PID-N"),
// or 0 for any other name.
pid_t TempOwner(std::string_view name, std::string_view base) {
  if (!name.starts_with(base) || name.substr(base.size(), 2) != ".~") return 0;
  name.remove_prefix(base.size() + 2);
  size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)) || dash > 9) return 0;
  return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// Temporary files that saves of processes that no longer run left beside the
// target when they were killed: each is a whole copy of the file.
void RemoveLeftovers(const std::string& target) {
  std::string folder = Folder(target);
  std::string base = target.substr(target.rfind('/') + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = ::readdir(dir)) {
    pid_t pid = TempOwner(e->d_name, base);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      (void)::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

// A write past the process's file size limit (ulimit -f) fails with EFBIG, as
// any failed write does, instead of ending the process by SIGXFSZ with the
// settings unsaved and a temporary file left. A handler someone else set
// stays.
void RefuseWritesPastTheSizeLimit() {
  static const bool kDone = [] {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
    return true;
  }();
  (void)kDone;
}

// Whether a file of size bytes stays within the process's file size limit.
bool WithinSizeLimit(size_t size) {
  struct rlimit limit {};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// The file written where it stands, for a folder that refuses the temporary
// file. A shorter text goes over the old one padded with line breaks to its
// length, in one write, flushed, and only then is the rest cut off: a process
// killed at any moment leaves the old file, or the new text with no more than
// line breaks after it, never the old file's tail. That holds for files of up
// to a page (4,096 bytes) either way, since the system copies a write a page
// at a time and a kill can come between two pages.
bool WriteInPlace(const std::string& target, std::string_view bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  Descriptor d(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto old = static_cast<size_t>(st.st_size);
  std::string padded;
  std::string_view out = bytes;
  if (bytes.size() < old) {
    padded.reserve(old);
    padded.append(bytes).append(ui::FileStore::Padding(bytes, old - bytes.size()));
    out = padded;
  }
  // A write cut short by the limit would leave a mix of old and new: none is
  // begun.
  if (!WithinSizeLimit(out.size())) return false;
  bool ok = WriteAll(fd, out) && ::fsync(fd) == 0;
  ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
  return d.Close() && ok;
}

}  // namespace

FileContents FileStore::Read(const std::string& path) {
  if (!MayFollow(path)) return {FileState::Unreadable, {}};
  // Opening a FIFO or a device must never wait: only a regular file is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {errno == ENOENT || errno == ENOTDIR ? FileState::Absent : FileState::Unreadable, {}};
  Descriptor d(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {FileState::Unreadable, {}};
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return {FileState::Unreadable, {}};
  FileContents c{FileState::Read, {}};
  if (static_cast<uintmax_t>(st.st_size) > kMaxBytes) return {FileState::TooLarge, {}};
  c.bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    // One byte past the bound tells a file that grew since its size was seen.
    size_t room = kMaxBytes + 1 - c.bytes.size();
    ssize_t n = ::read(fd, buf, room < sizeof buf ? room : sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {FileState::Unreadable, {}};
    }
    if (n == 0) break;
    c.bytes.append(buf, static_cast<size_t>(n));
    if (c.bytes.size() > kMaxBytes) return {FileState::TooLarge, {}};
  }
  return c;
}

bool FileStore::Replace(const std::string& path, std::string_view bytes) {
  RefuseWritesPastTheSizeLimit();
  if (!MayFollow(path)) return false;
  std::string target = Target(path);
  struct stat old {};
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return false;
  // A file without its owner's write bit is read-only for everyone, root
  // included, as the read-only attribute is: the folder's rights would let a
  // rename replace it.
  if (exists && (old.st_mode & S_IWUSR) == 0) return false;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter_++);
    // A new file gets the permissions the user's umask gives new files.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    // A folder that may not be written (but a file in it that may) keeps
    // the file only as it stands.
    if (fd < 0 && exists && errno == EACCES) return WriteInPlace(target, bytes);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  Descriptor d(fd);
  bool ok = true;
  if (exists) {
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    // Only the owner of the old file keeps it; anyone else cannot give it
    // away, and the file then becomes theirs, as a new file would.
    // A failed restore keeps the new file, which is then the writer's; the
    // save goes on and says so once.
    if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
      std::fprintf(stderr, "zorplin: %s keeps the new settings but not its owner %ld:%ld (%s)\n", target.c_str(),
                   static_cast<long>(old.st_uid), static_cast<long>(old.st_gid), std::strerror(errno));
  }
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = d.Close() && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The file is replaced: memory that runs out for the names of leftovers
  // leaves them to the next save, and does not turn this one into a failure.
  try {
    RemoveLeftovers(target);
  } catch (const std::bad_alloc&) {
  }
  // The rename itself reaches the disk with the folder.
  int dir = ::open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace platform::posix
