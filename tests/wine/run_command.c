/* Runs a command line whole, as Windows runs one it reads from the registry (the uninstall
 * key's), waits for it and ends with its exit code. Wine, given the line's words as
 * arguments, would quote each that has a space, and NSIS reads "_?=" only unquoted.
 *
 *     run_command.exe LINE
 */
#include <stdio.h>
#include <windows.h>

int main(void) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == NULL || count != 2) {
    fputs("usage: run_command LINE\n", stderr);
    return 125;
  }
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, arguments[1], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    fprintf(stderr, "run_command: CreateProcess failed: %lu\n", GetLastError());
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 126;
  GetExitCodeProcess(process.hProcess, &code);
  return (int)code;
}
