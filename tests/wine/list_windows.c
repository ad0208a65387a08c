/* Lists the windows of the Windows session it runs in, for the tests to read what the
 * program shows: one line per window, top-level windows first, each followed by its child
 * windows (indented by a tab per level):
 *
 *     HANDLE PID VISIBLE CLASS TEXT LEFT,TOP,RIGHT,BOTTOM FOCUS
 *
 * HANDLE in hex, PID the owning process's id, VISIBLE 1 or 0, CLASS and TEXT as UTF-8 in
 * hex ("-" when empty), so that no field holds a space; then the window's rectangle in
 * screen coordinates as Windows has it; FOCUS 1 when the window has its thread's keyboard
 * focus, else 0.
 *
 *     list_windows.exe OUTPUT_FILE
 */
#include <stdio.h>
#include <windows.h>

static FILE *out;

static void hex(const wchar_t *text) {
  char utf8[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
  if (n <= 1) {
    fputs(" -", out);
    return;
  }
  fputc(' ', out);
  for (int i = 0; i < n - 1; i++) fprintf(out, "%02x", (unsigned char)utf8[i]);
}

static void list(HWND window, int depth);

static BOOL CALLBACK child(HWND window, LPARAM param) {
  const LPARAM *args = (const LPARAM *)param;
  /* EnumChildWindows walks all descendants: each is listed under its own parent. */
  if (GetAncestor(window, GA_PARENT) == (HWND)args[1]) list(window, (int)args[0]);
  return TRUE;
}

static void list(HWND window, int depth) {
  wchar_t name[256], text[2048];
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (!GetClassNameW(window, name, 256)) name[0] = 0;
  /* An edit control keeps its text itself, which GetWindowText does not ask another
   * process's window for: WM_GETTEXT does, marshalled by the system. */
  DWORD_PTR length = 0;
  if (lstrcmpiW(name, L"Edit") == 0) {
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 2048, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &length)) length = 0;
    text[length < 2048 ? length : 2047] = 0;
  } else if (!GetWindowTextW(window, text, 2048)) {
    text[0] = 0;
  }
  for (int i = 0; i < depth; i++) fputc('\t', out);
  fprintf(out, "%lx %lu %d", (unsigned long)(UINT_PTR)window, (unsigned long)pid, IsWindowVisible(window) ? 1 : 0);
  hex(name);
  hex(text);
  RECT r = {0, 0, 0, 0};
  GetWindowRect(window, &r);
  /* The focus is each thread's own: another process asks the thread for it. */
  GUITHREADINFO gui = {sizeof gui};
  BOOL focused = GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &gui) && gui.hwndFocus == window;
  fprintf(out, " %ld,%ld,%ld,%ld %d\n", (long)r.left, (long)r.top, (long)r.right, (long)r.bottom, focused ? 1 : 0);
  LPARAM args[2] = {depth + 1, (LPARAM)window};
  EnumChildWindows(window, child, (LPARAM)args);
}

static BOOL CALLBACK top(HWND window, LPARAM unused) {
  (void)unused;
  list(window, 0);
  return TRUE;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: list_windows OUTPUT_FILE\n", stderr);
    return 2;
  }
  out = fopen(argv[1], "wb");
  if (!out) return 1;
  EnumWindows(top, 0);
  return fclose(out) == 0 ? 0 : 1;
}
