#pragma once
// The Win32 backend's one state object and the helpers its files share.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/win32_backend.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/icon.h"
#include "ui/input.h"
#include "ui/notify_icon.h"
#include "ui/screen.h"
#include "ui/timer.h"

// After the library's headers: windows.h defines macros named like the
// library's virtual-key and message constants, and like the Backend's
// MessageBox, ShellExecute, WinHelp, ChooseFont and ChooseColor.
#include "platform/win32/fonts.h"
#include "platform/win32/late_bound.h"
#undef MessageBox
#undef ShellExecute
#undef WinHelp
#undef ChooseFont
#undef ChooseColor

namespace platform::win32 {

using ui::Form;

inline Form* FormOf(HWND h) { return reinterpret_cast<Form*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }
inline HWND WindowOf(ui::NativeHandle h) { return reinterpret_cast<HWND>(h); }

inline COLORREF Resolve(ui::Color c) {
  return ui::IsSystemColor(c) ? GetSysColor(static_cast<int>(ui::SystemColorIndex(c))) : static_cast<COLORREF>(c);
}

// Pointer and keys (input.cpp).
ui::ShiftState KeyShift();

// A dialog form's native child controls, in the order of its table.
struct Dialog {
  std::vector<std::pair<ui::Control*, HWND>> children;
  // Set while the backend writes the controls, so their notifications are
  // not taken for the user's.
  bool syncing = false;
  UINT nextId = 100;
  ui::Control* ControlOf(HWND h) const {
    for (auto& [c, w] : children)
      if (w == h) return c;
    return nullptr;
  }
};

struct BackendState {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::unordered_map<Form*, Dialog> dialogs;
  std::map<COLORREF, HBRUSH> brushes;
  COLORREF customColors[16] = {};
  std::wstring buttonClass, appClass;
  HWND app = nullptr;
  bool wakePending = false;
  bool menuHelpPending = false;
  UINT_PTR nextTimerId = 1;
  std::unordered_map<ui::Timer*, UINT_PTR> timerIds;
  std::unordered_map<UINT_PTR, ui::Timer*> timers;
  const ui::ProgramIdentity& identity;
  Fonts fonts{identity};
  Win32Backend& backend;

  // Icons made from the program's pixel tables, by table and size.
  std::map<std::pair<const ui::Icon*, int>, HICON> icons;
  // The notification-area icons added, by window and id, to add again when
  // the shell restarts.
  std::map<std::pair<HWND, UINT>, NOTIFYICONDATAA> trayIcons;
  // Until the first buttons are drawn the icons only wait here: the shell is
  // loaded after them.
  bool trayPending = true;
  UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  // Cursors made from the screen's table, by image.
  std::unordered_map<const ui::CursorImage*, HCURSOR> cursors;

  // The screen's metrics and the last text measured, read once a turn of the
  // loop: each read costs the window system several round trips, and a press
  // reads them once per clone. Forgotten as each message comes off the queue,
  // on a timer's tick, and when the display or its settings change.
  struct Metrics {
    std::optional<ui::Size> screen;
    std::optional<ui::Rect> workArea;
    std::optional<int> ppi;
    std::optional<std::tuple<ui::Font, std::string, ui::TextExtent>> lastText;
  } metrics;
  void ForgetMetrics() { metrics = {}; }

  BackendState(const ui::ProgramIdentity& id, Win32Backend& b) : identity(id), backend(b) {}
  ~BackendState() {
    for (auto& [key, record] : trayIcons)
      if (!trayPending) NotifyIconA(NIM_DELETE, &record);
    for (auto& [key, icon] : icons) DestroyIcon(icon);
    for (auto& [key, cursor] : cursors) DestroyCursor(cursor);
    for (auto& [key, brush] : brushes) DeleteObject(brush);
  }

  // Dialogs and their controls (dialogs.cpp).
  HBRUSH Brush(COLORREF c);
  HWND MakeControl(HWND dialog, ui::Control& c, UINT id);
  void EnsureChildren(Form& form, HWND h, Dialog& d);
  void SyncDialog(Form& form, HWND h, Dialog& d);
  HWND ActiveChild(Form& f);
  bool DialogKey(const MSG& msg);
  std::wstring DrawingFace(HFONT font);
  HCURSOR CursorFor(const ui::CursorImage& image);
  bool ControlCursor(HWND dialog, Form& f, HWND over);

  // Icons and the notification area (tray.cpp).
  HICON IconFor(const ui::Icon* icon, int size);
  void AddTrayIcons();
  void DropTrayIcons(HWND w);

  // Painting (windows.cpp).
  void Paint(HWND h, Form& form);

  HFONT FontFor(const ui::Font& f, int ppi) { return fonts.FontFor(f, ppi); }

  // The screen's resolution, read from a screen DC at hand: a DC fetched for
  // it alone is a round trip to the server, once per painted clone.
  static int PpiOf(HDC dc) {
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    return ppi > 0 ? ppi : 96;
  }
  int Ppi() {
    if (!metrics.ppi) {
      HDC dc = GetDC(nullptr);
      metrics.ppi = PpiOf(dc);
      ReleaseDC(nullptr, dc);
    }
    return *metrics.ppi;
  }

  static LRESULT CALLBACK AppProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
};

// The backend's state hangs on the application window, which owns every other.
inline BackendState* StateOf(HWND app) {
  return reinterpret_cast<BackendState*>(GetWindowLongPtrW(app, GWLP_USERDATA));
}

// Each window keeps what it was made for (the state, or the form) as its user data.
inline LRESULT KeepCreateParam(HWND h, WPARAM wp, LPARAM lp) {
  auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  return DefWindowProcW(h, WM_NCCREATE, wp, lp);
}

// The messages of a concern to a form's window, or to the application
// window; nothing when the message is not one of them.
std::optional<LRESULT> InputMessage(HWND h, Form* f, UINT msg, WPARAM wp, LPARAM lp);
std::optional<LRESULT> DialogMessage(BackendState* s, HWND h, Form* f, UINT msg, WPARAM wp, LPARAM lp);
std::optional<LRESULT> MenuMessage(BackendState* s, HWND h, UINT msg, LPARAM lp);
std::optional<LRESULT> TrayMessage(BackendState* s, UINT msg);

}  // namespace platform::win32
