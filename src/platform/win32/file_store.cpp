// The settings file on a Windows file system. A replace writes a temporary
// file beside the target, flushes it to the disk and moves it over the target
// in one step (MoveFileExW, written through), so a process killed at any
// moment leaves the old file or the new one. In a folder that refuses the
// temporary file the file is written in place.
#include <windows.h>

#include <cstdint>
#include <new>
#include <string>

#include "platform/win32/win32.h"

namespace platform::win32 {

using ui::FileContents;
using ui::FileState;

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Close() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// What the temporary file takes over from the file it replaces; read-only is
// left out, since a read-only file is not replaced at all.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The process id in the name of a temporary file of target's ("NAME.~PID-N"),
// or 0 for any other name.
DWORD TempOwner(std::wstring_view name, std::wstring_view base) {
  if (name.size() <= base.size() + 2 || name.substr(0, base.size()) != base || name.substr(base.size(), 2) != L".~")
    return 0;
  name.remove_prefix(base.size() + 2);
  size_t dash = name.find(L'-');
  if (dash == 0 || dash == std::wstring_view::npos || dash + 1 == name.size() || dash > 9) return 0;
  auto digits = [](std::wstring_view d) { return d.find_first_not_of(L"0123456789") == std::wstring_view::npos; };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return 0;
  return static_cast<DWORD>(std::stoul(std::wstring(name.substr(0, dash))));
}

bool Running(DWORD pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

// Temporary files that saves of processes that no longer run left beside the
// target when they were killed: each is a whole copy of the file.
void RemoveLeftovers(const std::wstring& target) {
  size_t slash = target.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  std::wstring base = target.substr(slash == std::wstring::npos ? 0 : slash + 1);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((target + L".~*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    DWORD pid = TempOwner(found.cFileName, base);
    if (pid == 0 || pid == GetCurrentProcessId() || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        Running(pid))
      continue;
    DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

}  // namespace

bool FileStore::WriteInPlace(const std::wstring& path, std::string_view bytes) {
  // Asked first: Wine run as root would open a read-only file for writing.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return false;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  Handle file(h);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) return false;
  const uint64_t oldSize = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  // A shorter text goes over the old one padded with line breaks to its
  // length, flushed, and only then is the rest cut off: a process ended
  // meanwhile leaves the new text with line breaks after it, not the old
  // file's tail.
  std::string padded;
  std::string_view out = bytes;
  if (oldSize > bytes.size()) {
    const auto old = static_cast<size_t>(oldSize);
    padded.reserve(old);
    padded.append(bytes).append(ui::FileStore::Padding(bytes, old - bytes.size()));
    out = padded;
  }
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(bytes.size());
  bool ok = WriteAll(h, out) && FlushFileBuffers(h) != 0 && SetFilePointerEx(h, end, nullptr, FILE_BEGIN) != 0 &&
            SetEndOfFile(h) != 0 && FlushFileBuffers(h) != 0;
  return file.Close() && ok;
}

FileContents FileStore::Read(const std::string& path) {
  std::wstring wide = Wide(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    bool absent = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME;
    return {absent ? FileState::Absent : FileState::Unreadable, {}};
  }
  Handle file(h);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return {FileState::Unreadable, {}};
  if (info.nFileSizeHigh != 0 || info.nFileSizeLow > kMaxBytes) return {FileState::TooLarge, {}};
  FileContents c{FileState::Read, {}};
  c.bytes.reserve(info.nFileSizeLow);
  char buf[65536];
  for (;;) {
    // One byte past the bound tells a file that grew since its size was seen.
    size_t room = kMaxBytes + 1 - c.bytes.size();
    DWORD n = 0;
    if (!ReadFile(h, buf, static_cast<DWORD>(room < sizeof buf ? room : sizeof buf), &n, nullptr))
      return {FileState::Unreadable, {}};
    if (n == 0) break;
    c.bytes.append(buf, n);
    if (c.bytes.size() > kMaxBytes) return {FileState::TooLarge, {}};
  }
  return c;
}

bool FileStore::Replace(const std::string& path, std::string_view bytes) {
  std::wstring target = Wide(path);
  DWORD old = GetFileAttributesW(target.c_str());
  bool exists = old != INVALID_FILE_ATTRIBUTES;
  if (exists && (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;

  DWORD attributes = exists ? old & kKeptAttributes : 0;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(tempCounter_++);
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    // A folder that may not be written (but a file in it that may) keeps
    // the file only as it stands.
    if (h == INVALID_HANDLE_VALUE && exists && GetLastError() == ERROR_ACCESS_DENIED)
      return WriteInPlace(target, bytes);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  Handle file(h);
  bool ok = WriteAll(h, bytes) && FlushFileBuffers(h) != 0;
  ok = file.Close() && ok;
  ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    DeleteFileW(temp.c_str());
    return false;
  }
  // The file is replaced: memory that runs out for the names of leftovers
  // leaves them to the next save, and does not turn this one into a failure.
  try {
    RemoveLeftovers(target);
  } catch (const std::bad_alloc&) {
  }
  return true;
}

}  // namespace platform::win32
