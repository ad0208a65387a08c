/* The Windows baseline of the start-up and spawn measures: the least a Win32 program does to
 * show a raised "OK" face and to make more. One popup window with a one-pixel border at the
 * program's face size, drawn with DrawEdge and DrawText in the system colours, owned by a
 * hidden window (so no taskbar button, as the program); Space in any of its windows makes one
 * more, a press of the left button COUNT more in a raw CreateWindowEx loop, at random places,
 * each shown and painted at once. Once the first window is drawn it adds an icon to the
 * notification area, as the program does: on a display without a tray Wine shows the icon in
 * a window of its own, which every later window is stacked against. Its arguments are read
 * from the command line by hand, as the program reads its own; the shell is loaded only for
 * the icon, as the program loads it.
 *
 *     win32_baseline.exe WIDTH HEIGHT [COUNT] */
#include <stdlib.h>
#include <windows.h>
/* After windows.h, which it needs. */
#include <shellapi.h>

static HWND owner;
static int width = 50, height = 25, count = 1;

static HWND make(int x, int y, const wchar_t *title) {
  HWND w = CreateWindowExW(0, L"Baseline", title, WS_POPUP | WS_BORDER, x, y, width, height, owner, NULL,
                           GetModuleHandleW(NULL), NULL);
  if (w) {
    /* Shown on top and activated in one call, and painted before the next is made, as the
     * program shows and paints each clone: left to the queue, the paints would wait until the
     * loop has made them all. */
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(w);
  }
  return w;
}

static void spawn(int n) {
  int sx = GetSystemMetrics(SM_CXSCREEN) - width, sy = GetSystemMetrics(SM_CYSCREEN) - height;
  for (int i = 0; i < n; i++) make(rand() % (sx > 0 ? sx : 1), rand() % (sy > 0 ? sy : 1), L"Baseline Clone");
}

static void add_tray_icon(HWND w) {
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  BOOL(WINAPI * notify)(DWORD, PNOTIFYICONDATAW) =
      shell ? (BOOL(WINAPI *)(DWORD, PNOTIFYICONDATAW))(void (*)(void))GetProcAddress(shell, "Shell_NotifyIconW")
            : NULL;
  if (!notify) return;
  NOTIFYICONDATAW d = {sizeof d};
  d.hWnd = w;
  d.uID = 1;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_APP;
  d.hIcon = LoadIconW(NULL, (LPCWSTR)IDI_APPLICATION);
  lstrcpyW(d.szTip, L"Baseline");
  notify(NIM_ADD, &d);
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
      if (wp == VK_SPACE) spawn(1);
      return 0;
    case WM_LBUTTONDOWN: spawn(count); return 0;
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prev, PWSTR cmd, int show) {
  (void)prev;
  (void)show;
  /* The numbers after the program's name (cmd), blank-separated. */
  int *numbers[] = {&width, &height, &count};
  wchar_t *p = cmd;
  for (int i = 0; i < 3 && p && *p; i++) {
    wchar_t *end;
    long n = wcstol(p, &end, 10);
    if (end == p) break;
    *numbers[i] = (int)n;
    p = end;
  }
  WNDCLASSEXW wc = {sizeof wc};
  wc.style = CS_DBLCLKS; /* the program's button windows take double clicks */
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  wc.lpszClassName = L"Baseline";
  RegisterClassExW(&wc);
  owner = CreateWindowExW(0, L"Baseline", L"Baseline", WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
  srand(GetTickCount());
  add_tray_icon(make(100, 100, L"Baseline Main"));
  MSG m;
  while (GetMessageW(&m, NULL, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
