/* What a shell that starts again does to a program's notification icon, where the test
 * cannot start the shell again: "forget" drops the icon ID of the window of class CLASS
 * and text TEXT, which a new shell does not know; "created" then sends every top-level
 * window the message a shell broadcasts once its taskbar is up.
 *
 *     shell_restart.exe forget CLASS TEXT ID
 *     shell_restart.exe created
 */
#include <stdlib.h>
#include <string.h>
#include <windows.h>
/* After windows.h, whose types it uses. */
#include <shellapi.h>

int main(int argc, char **argv) {
  if (argc == 5 && strcmp(argv[1], "forget") == 0) {
    NOTIFYICONDATAA icon = {0};
    icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon.hWnd = FindWindowA(argv[2], argv[3]);
    icon.uID = (UINT)strtoul(argv[4], NULL, 10);
    return icon.hWnd != NULL && Shell_NotifyIconA(NIM_DELETE, &icon) ? 0 : 1;
  }
  if (argc == 2 && strcmp(argv[1], "created") == 0) {
    UINT message = RegisterWindowMessageA("TaskbarCreated");
    return message != 0 && PostMessageA(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
  }
  return 2;
}
