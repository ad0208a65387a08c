// The program splits its command line without the shell, which it loads only
// when it opens something: the split must be the shell's own.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace zorplin::testing {
namespace {

std::vector<std::wstring> ShellSplit(const std::wstring& line) {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &n);
  std::vector<std::wstring> out(argv, argv + (argv != nullptr ? n : 0));
  LocalFree(argv);
  return out;
}

TEST(CommandLineTest, SplitsAsTheShellDoes) {
  const wchar_t* lines[] = {
      L"zorplin.exe",
      L"zorplin.exe /?",
      L"\"C:\\Program Files\\Zorplin\\zorplin.exe\" -? more",
      L"C:\\a\\\"b c\\\" /?",  // quotes in the name are not special after it starts unquoted
      L"z.exe   \t spaced\targs  ",
      L"z.exe \"\"",
      L"z.exe \"a b\" c\"d e\"f",
      L"z.exe a\\\\\\\"b \"c\\\\\" d\\e\\\\",
      L"z.exe \"a\"\"b\" \"\"\"\" x\"\"\"y",
      L"z.exe \"unclosed quote \\ end",
      L"z.exe \\\"\\\"",
      L"\"z.exe\"/?",
      L"z.exe ゾープリン \"ゾー プリン\"",
  };
  for (const wchar_t* line : lines) {
    SCOPED_TRACE(platform::win32::Utf8(line));
    EXPECT_EQ(platform::win32::SplitCommandLine(line), ShellSplit(line));
  }
}

}  // namespace
}  // namespace zorplin::testing
