#pragma once
// The operating system's services that the library and the program use
// beside windows: files, the ANSI code page, the single-instance guard, the
// process. A platform provides one System object; its window backend is
// given it, and everything reaches it through the application.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/codepage.h"

namespace ui {

enum class FileState { Absent, Read, Unreadable, TooLarge };

struct FileContents {
  FileState state = FileState::Absent;
  std::string bytes;
};

// Whole-file access for the settings file: a read, and a replace that never
// leaves a half-written file.
class FileStore {
 public:
  // The largest file a read takes: a settings file is a few hundred bytes,
  // and a much larger one would cost its size several times in memory and
  // time at every start and quit.
  static constexpr size_t kMaxBytes = size_t{32} << 20;

  virtual ~FileStore() = default;
  // Absent: nothing at the path. Unreadable: something is there that cannot be
  // read as a file (a folder, no permission). TooLarge: a file of more than
  // kMaxBytes, of which no more than one byte past them is read (however large
  // the file says it is, so that one that grows meanwhile is caught too).
  virtual FileContents Read(const std::string& path) = 0;
  // Replaces the file (or creates it) in one step: afterwards it holds either
  // the old bytes or all the new ones. False if that could not be done.
  virtual bool Replace(const std::string& path, std::string_view bytes) = 0;

  // n bytes that may follow a settings file's bytes without changing what
  // any key of it reads: line breaks in its encoding (UTF-16 after its byte
  // order mark), after a NUL when the bytes end inside a line, so that its
  // last character takes no line break for its second byte. A file written
  // where it stands holds them for a moment.
  static std::string Padding(std::string_view bytes, size_t n) {
    const bool le = bytes.starts_with("\xFF\xFE"), be = bytes.starts_with("\xFE\xFF");
    const std::string_view lineBreak = le ? std::string_view("\n\0", 2) : be ? std::string_view("\0\n", 2) : "\n";
    std::string out;
    out.reserve(n);
    if (!bytes.empty() && !bytes.ends_with(lineBreak)) out.append(lineBreak.size(), '\0');
    while (out.size() < n) out.append(lineBreak);
    out.resize(n);
    return out;
  }
};

// Held while the process lives; a second holder of the same name is refused.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // Takes the guard atomically; false if another process holds it.
  virtual bool Acquire(const std::string& name) = 0;
  virtual void Release() = 0;
};

class System {
 public:
  virtual ~System() = default;

  virtual FileStore& Files() = 0;
  virtual const CodePage& Ansi() = 0;
  // A guard for the user's session; where it lives is the platform's choice.
  virtual std::unique_ptr<InstanceGuard> NewInstanceGuard() = 0;
  // Full path of the running executable (argv0 where the system cannot say).
  virtual std::string ExecutablePath(const char* argv0) = 0;
  // A variable of the process's environment; nullopt when unset.
  virtual std::optional<std::string> Environment(const std::string& name) = 0;

  // Where an install leaves a program: the folder of its read-only data (its
  // help document), ending in a path delimiter, when the executable is an
  // installed copy of the program, which the install marks in a way the
  // platform knows; nullopt for any other copy (a build, an unpacked archive,
  // a copied executable).
  virtual std::optional<std::string> InstalledDataFolder(const std::string& executable, const std::string& program) = 0;
  // The user's own folder for the program's settings, made if missing, ending
  // in a path delimiter; empty when the user has no such place.
  virtual std::string UserSettingsFolder(const std::string& program) = 0;
};

}  // namespace ui
