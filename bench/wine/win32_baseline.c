/* The Windows baseline of the start-up and spawn measures: the least a Win32 program does to
 * show a raised "OK" face and to make more. One popup window with a one-pixel border at the
 * program's face size, drawn with DrawEdge and DrawText in the system colours, owned by a
 * hidden window (so no taskbar button, as the program); Space in any of its windows makes one
 * more with a raw CreateWindowEx at a random place, shown at once.
 *
 *     win32_baseline.exe WIDTH HEIGHT */
#include <stdlib.h>
#include <windows.h>

static HWND owner;
static int width = 50, height = 25;

static HWND make(int x, int y, const wchar_t *title) {
  HWND w = CreateWindowExW(0, L"Baseline", title, WS_POPUP | WS_BORDER, x, y, width, height, owner, NULL,
                           GetModuleHandleW(NULL), NULL);
  if (w) ShowWindow(w, SW_SHOW);
  return w;
}

static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, L"OK", 2, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_SPACE) {
        int sx = GetSystemMetrics(SM_CXSCREEN) - width, sy = GetSystemMetrics(SM_CYSCREEN) - height;
        make(rand() % (sx > 0 ? sx : 1), rand() % (sy > 0 ? sy : 1), L"Baseline Clone");
      }
      return 0;
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prev, PWSTR cmd, int show) {
  (void)prev;
  (void)show;
  int argc;
  wchar_t **argv = CommandLineToArgvW(cmd[0] ? GetCommandLineW() : L"x", &argc);
  if (argv && argc >= 3) {
    width = _wtoi(argv[1]);
    height = _wtoi(argv[2]);
  }
  WNDCLASSEXW wc = {sizeof wc};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  wc.lpszClassName = L"Baseline";
  RegisterClassExW(&wc);
  owner = CreateWindowExW(0, L"Baseline", L"Baseline", WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
  srand(GetTickCount());
  make(100, 100, L"Baseline Main");
  MSG m;
  while (GetMessageW(&m, NULL, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
