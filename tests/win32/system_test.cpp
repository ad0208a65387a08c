// The Windows System: the settings file through the wide file functions with
// an atomic replace, the mutex guard, the executable's path and the
// environment. The POSIX counterparts are in the shared tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/temp_folder.h"

namespace zorplin::testing {
namespace {

namespace fs = std::filesystem;
using ui::FileState;

class Win32FilesTest : public ::testing::Test {
 protected:
  // Paths as the program has them: UTF-8.
  std::string P(const std::string& name) { return platform::win32::Utf8((temp.path() / "").wstring()) + name; }
  size_t Entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(temp.path()), {})); }

  platform::win32::System system;
  ui::FileStore& files = system.Files();
  TempFolder temp{"zorplin-win32-"};
};

TEST_F(Win32FilesTest, ReadsWhatIsThereAndTellsAbsentFromUnreadable) {
  EXPECT_EQ(files.Read(P("none.ini")).state, FileState::Absent);
  EXPECT_EQ(files.Read(P("no folder\\z.ini")).state, FileState::Absent);
  fs::create_directory(temp.path() / "folder.ini");
  EXPECT_EQ(files.Read(P("folder.ini")).state, FileState::Unreadable);

  ASSERT_TRUE(files.Replace(P("z.ini"), std::string("[S]\r\nA=\x83\x65\0x\r\n", 12)));
  ui::FileContents c = files.Read(P("z.ini"));
  EXPECT_EQ(c.state, FileState::Read);
  EXPECT_EQ(c.bytes, std::string("[S]\r\nA=\x83\x65\0x\r\n", 12));

  // Held by a program that lets no one else read it.
  HANDLE held =
      CreateFileW(platform::win32::Wide(P("z.ini")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(files.Read(P("z.ini")).state, FileState::Unreadable);
  CloseHandle(held);
}

// Up to the bound a file is read whole; past it, or of gigabytes (a file
// only made that long), nothing is kept and the file says it is too large.
TEST_F(Win32FilesTest, AFilePastTheBoundIsNotRead) {
  constexpr size_t kMax = ui::FileStore::kMaxBytes;
  std::string path = P("z.ini");
  for (size_t size : {kMax, kMax + 1}) {
    ASSERT_TRUE(files.Replace(path, std::string(size, ';')));
    ui::FileContents c = files.Read(path);
    EXPECT_EQ(c.state, size == kMax ? FileState::Read : FileState::TooLarge) << size;
    EXPECT_EQ(c.bytes.size(), size == kMax ? kMax : 0u) << size;
  }
  HANDLE h = CreateFileW(platform::win32::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER five{};
  five.QuadPart = 5LL << 30;
  EXPECT_TRUE(SetFilePointerEx(h, five, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
  ui::FileContents c = files.Read(path);
  EXPECT_EQ(c.state, FileState::TooLarge);
  EXPECT_TRUE(c.bytes.empty());
}

TEST_F(Win32FilesTest, PathsAreWideSoJapaneseNamesWork) {
  std::string folder = P("設定フォルダ");
  ASSERT_TRUE(CreateDirectoryW(platform::win32::Wide(folder).c_str(), nullptr));
  std::string path = folder + "\\ゾープリン.ini";
  ASSERT_TRUE(files.Replace(path, "[S]\r\nA=1\r\n"));
  EXPECT_TRUE(fs::exists(temp.path() / L"設定フォルダ" / L"ゾープリン.ini"));
  EXPECT_EQ(files.Read(path).bytes, "[S]\r\nA=1\r\n");
}

TEST_F(Win32FilesTest, ReplaceSwapsTheWholeFileAndLeavesNoTemporaryFile) {
  std::string path = P("z.ini");
  ASSERT_TRUE(files.Replace(path, "old"));
  // A hidden file stays hidden.
  ASSERT_TRUE(SetFileAttributesW(platform::win32::Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  std::string big(300000, 'x');
  ASSERT_TRUE(files.Replace(path, big));
  EXPECT_EQ(files.Read(path).bytes, big);
  EXPECT_NE(GetFileAttributesW(platform::win32::Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Win32FilesTest, WhatCannotBeReplacedKeepsItsBytesAndLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    DWORD attributes;
    DWORD share;  // of a handle another program holds open; ~0: none
  };
  for (const Case& c :
       {Case{"read-only", FILE_ATTRIBUTE_READONLY, ~0u},
        Case{"open without delete sharing", FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(c.what);
    std::string path = P("z.ini");
    ASSERT_TRUE(files.Replace(path, "old"));
    std::wstring wide = platform::win32::Wide(path);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), c.attributes));
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.share != ~0u) held = CreateFileW(wide.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(files.Replace(path, "new"));
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(files.Read(path).bytes, "old");
    EXPECT_EQ(Entries(), 1u);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
  }
  fs::create_directory(temp.path() / "folder.ini");
  EXPECT_FALSE(files.Replace(P("folder.ini"), "x"));
  EXPECT_FALSE(files.Replace(P("missing\\z.ini"), "x"));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Win32FilesTest, WrittenInPlaceTheFileHoldsTheNewBytesAloneUnlessItIsHeldOpen) {
  std::wstring path = platform::win32::Wide(P("z.ini"));
  ASSERT_TRUE(files.Replace(P("z.ini"), "[Options]\r\nIncrement=4\r\nLeave=1\r\n"));
  EXPECT_TRUE(platform::win32::FileStore::WriteInPlace(path, "[Options]\r\nIncrement=7\r\n"));
  EXPECT_EQ(files.Read(P("z.ini")).bytes, "[Options]\r\nIncrement=7\r\n");
  // Another program's handle, whatever it shares, and the read-only
  // attribute keep the file as it was.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(platform::win32::FileStore::WriteInPlace(path, "new"));
  CloseHandle(held);
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(platform::win32::FileStore::WriteInPlace(path, "new"));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(files.Read(P("z.ini")).bytes, "[Options]\r\nIncrement=7\r\n");
  EXPECT_FALSE(platform::win32::FileStore::WriteInPlace(platform::win32::Wide(P("missing.ini")), "x"));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(Win32FilesTest, TheNextReplaceRemovesTempFilesOfProcessesThatNoLongerRun) {
  // A process that has ended: its id names no running process.
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  wchar_t command[] = L"cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::string gone = std::to_string(pi.dwProcessId), alive = std::to_string(GetCurrentProcessId());
  for (std::string name : {"z.ini.~" + gone + "-0", "z.ini.~" + gone + "-17"}) Spit(temp / name, "x");
  // Anything else stays: a running process's, another file's, names of
  // another form, a folder.
  std::vector<std::string> kept = {"other.ini.~" + gone + "-0", "z.ini.~" + alive + "-5", "z.ini.~" + gone,
                                   "z.ini.~" + gone + "-x", "z.ini.~x-0"};
  for (const std::string& name : kept) Spit(temp / name, "x");
  fs::create_directory(temp / ("z.ini.~" + gone + "-5"));
  kept.push_back("z.ini.~" + gone + "-5");
  kept.push_back("z.ini");
  ASSERT_TRUE(files.Replace(P("z.ini"), "new"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(temp.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names, kept);
  EXPECT_EQ(files.Read(P("z.ini")).bytes, "new");
}

constexpr const char* kName = "Zorplin3.11";
constexpr const wchar_t* kChildReady = L"ZorplinGuardChildReady";

TEST(Win32Guard, ABackslashNamesNoNamespace) {
  platform::win32::System system;
  auto g = system.NewInstanceGuard();
  ASSERT_TRUE(g->Acquire("Local\\Zorplin3.11"));
  EXPECT_FALSE(system.NewInstanceGuard()->Acquire("Local_Zorplin3.11"));
}

// Run only as the child of the next test: holds the guard until it is killed.
TEST(Win32GuardChild, HoldsTheGuardUntilKilled) {
  if (!platform::win32::System().Environment("ZORPLIN_GUARD_CHILD")) GTEST_SKIP() << "the next test's child";
  auto g = platform::win32::System().NewInstanceGuard();
  ASSERT_TRUE(g->Acquire(kName));
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, kChildReady);
  ASSERT_NE(ready, nullptr);
  SetEvent(ready);
  Sleep(INFINITE);
}

TEST(Win32Guard, GuardOfAKilledProcessCanBeTakenAgain) {
  platform::win32::System system;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, kChildReady);
  ASSERT_NE(ready, nullptr);
  std::wstring exe = platform::win32::Wide(system.ExecutablePath(nullptr));
  std::wstring command = L"\"" + exe + L"\" --gtest_filter=Win32GuardChild.*";
  SetEnvironmentVariableW(L"ZORPLIN_GUARD_CHILD", L"1");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(L"ZORPLIN_GUARD_CHILD", nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
  EXPECT_FALSE(system.NewInstanceGuard()->Acquire(kName));

  ASSERT_TRUE(TerminateProcess(pi.hProcess, 9));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(ready);
  EXPECT_TRUE(system.NewInstanceGuard()->Acquire(kName));
}

TEST(Win32Process, ExecutablePathIsTheModulesFullPathInUtf8) {
  platform::win32::System system;
  std::string path = system.ExecutablePath("ignored");
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\");
  EXPECT_TRUE(path.ends_with("zorplin_tests.exe"));
  EXPECT_TRUE(fs::exists(fs::path(platform::win32::Wide(path))));
}

TEST(Win32Process, EnvironmentIsReadWideAndTellsEmptyFromUnset) {
  platform::win32::System system;
  struct Case {
    const wchar_t* value;
    std::optional<std::string> want;
  };
  std::wstring longValue(1000, L'あ');
  std::string longWant;
  for (int i = 0; i < 1000; ++i) longWant += "あ";
  for (const Case& c : {Case{L"ゾープリン", "ゾープリン"}, Case{L"", ""}, Case{longValue.c_str(), longWant},
                        Case{nullptr, std::nullopt}}) {
    SetEnvironmentVariableW(L"ZORPLIN_TEST_VALUE", c.value);
    EXPECT_EQ(system.Environment("ZORPLIN_TEST_VALUE"), c.want);
  }
}

}  // namespace
}  // namespace zorplin::testing
