/* A stand-in for a copy of the program that the installer cannot see by its mutex: with
 * "window", a hidden window of the program's class, as an older version (whose mutex has
 * another name) shows; with "hold PATH", PATH open without sharing its writing and
 * deleting, as a running copy of another session holds its exe. Writes READY once it is
 * so, and ends when STOP exists.
 *
 *     stand_in.exe READY STOP window
 *     stand_in.exe READY STOP hold PATH
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char **argv) {
  if (argc < 4 || (strcmp(argv[3], "hold") == 0 && argc != 5)) {
    fputs("usage: stand_in READY STOP window | hold PATH\n", stderr);
    return 2;
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  if (strcmp(argv[3], "window") == 0) {
    WNDCLASSA wc = {0};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "Zorplin";
    if (!RegisterClassA(&wc)) return 1;
    if (!CreateWindowExA(0, "Zorplin", "Zorplin Main", WS_POPUP, 0, 0, 50, 25, NULL, NULL, wc.hInstance, NULL))
      return 1;
  } else {
    held = CreateFileA(argv[4], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (held == INVALID_HANDLE_VALUE) return 1;
  }
  FILE *ready = fopen(argv[1], "wb");
  if (!ready || fclose(ready) != 0) return 1;
  while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(50);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return 0;
}
