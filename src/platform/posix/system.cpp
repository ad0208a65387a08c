// The process: the executable's path from /proc/self/exe, the environment
// from getenv; where an install puts the program and where the user's
// settings go, after the XDG base directories.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/posix/posix.h"

namespace platform::posix {

namespace {

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Absolute(const std::optional<std::string>& path) { return path && !path->empty() && (*path)[0] == '/'; }

// Makes the folder and any missing parents; the XDG base directories ask for
// mode 0700 for what is made.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0700);
  ::mkdir(path.c_str(), 0700);
}

}  // namespace

std::string System::ExecutablePath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  if (argv0 != nullptr) {
    if (char* r = ::realpath(argv0, nullptr)) {
      std::string s = r;
      std::free(r);
      return s;
    }
    return argv0;
  }
  return {};
}

std::optional<std::string> System::Environment(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// PREFIX/bin/program (or PREFIX/games/program) is installed when PREFIX/share/program/installed is a
// file: the install rules leave it there and nothing else makes it.
std::optional<std::string> System::InstalledDataFolder(const std::string& executable, const std::string& program) {
  std::string bin = Parent(executable);
  if (bin.empty()) return std::nullopt;
  std::string data = Parent(bin) + "/share/" + Lower(program) + "/";
  struct stat st;
  if (::stat((data + kInstallMarker).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return data;
}

std::string System::UserSettingsFolder(const std::string& program) {
  // A relative XDG_CONFIG_HOME is to be ignored, as is an empty one.
  std::optional<std::string> base = Environment("XDG_CONFIG_HOME");
  if (!Absolute(base)) {
    std::optional<std::string> home = Environment("HOME");
    if (!Absolute(home)) {
      const passwd* pw = ::getpwuid(::getuid());
      if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return {};
      home = pw->pw_dir;
    }
    base = *home + "/.config";
  }
  while (base->size() > 1 && base->back() == '/') base->pop_back();
  std::string folder = *base + "/" + Lower(program);
  // A folder that cannot be made shows up when the file in it is written.
  MakeFolders(folder);
  return folder + "/";
}

}  // namespace platform::posix
