/* Lists the visible push buttons of the session's dialogs, for a test to look at their texts
 * on the screen: one line per button,
 *
 *     TEXT LEFT,TOP,RIGHT,BOTTOM DPI
 *
 * TEXT as UTF-8 in hex, the rectangle on the screen as Windows has it, DPI the session's.
 * (A button's font is another process's object, which WM_GETFONT does not hand across, and
 * a font made from the page's template measures other than the one it draws with: the test
 * reads the drawn text's extent from a screenshot instead.)
 *
 *     button_fit.exe OUTPUT_FILE
 */
#include <stdio.h>
#include <windows.h>

static FILE *out;

static void hex(const wchar_t *text) {
  char utf8[1024];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
  for (int i = 0; i < n - 1; i++) fprintf(out, "%02x", (unsigned char)utf8[i]);
  if (n <= 1) fputc('-', out);
}

static BOOL CALLBACK button(HWND window, LPARAM dpi) {
  wchar_t name[64], text[512];
  if (!IsWindowVisible(window) || !GetClassNameW(window, name, 64) || lstrcmpiW(name, L"Button") != 0) return TRUE;
  LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
  if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) return TRUE;
  if (!GetWindowTextW(window, text, 512) || !text[0]) return TRUE;
  RECT r;
  GetWindowRect(window, &r);
  hex(text);
  fprintf(out, " %ld,%ld,%ld,%ld %ld\n", (long)r.left, (long)r.top, (long)r.right, (long)r.bottom, (long)dpi);
  return TRUE;
}

static BOOL CALLBACK top(HWND window, LPARAM dpi) {
  wchar_t name[64];
  if (IsWindowVisible(window) && GetClassNameW(window, name, 64) && lstrcmpW(name, L"#32770") == 0)
    EnumChildWindows(window, button, dpi);
  return TRUE;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: button_fit OUTPUT_FILE\n");
    return 2;
  }
  out = fopen(argv[1], "w");
  if (!out) return 1;
  HDC screen = GetDC(NULL);
  EnumWindows(top, GetDeviceCaps(screen, LOGPIXELSX));
  ReleaseDC(NULL, screen);
  return fclose(out) == 0 ? 0 : 1;
}
