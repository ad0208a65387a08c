// Pointer and keys of the Win32 backend's windows, and the program's own
// messages to them.
#include "platform/win32/state.h"

namespace platform::win32 {

namespace {

ui::ShiftState ShiftFrom(WPARAM keys) {
  ui::ShiftState s = 0;
  if (keys & MK_SHIFT) s |= ui::ssShift;
  if (keys & MK_CONTROL) s |= ui::ssCtrl;
  if (keys & MK_LBUTTON) s |= ui::ssLeft;
  if (keys & MK_RBUTTON) s |= ui::ssRight;
  if (keys & MK_MBUTTON) s |= ui::ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ui::ssAlt;
  return s;
}

}  // namespace

ui::ShiftState KeyShift() {
  ui::ShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ui::ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ui::ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ui::ssAlt;
  return s;
}

namespace {

// The pointer where the message was made, in screen coordinates: a window
// dragged under the pointer has moved since, so its client coordinates would
// be off by the drag.
ui::Point MessagePoint() {
  DWORD p = GetMessagePos();
  return {static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p))};
}

// A screen point as the library maps it to the form's client area: the
// library puts the client area at the window's corner (inside the frame
// line), a captioned window has it below the caption and inside the frame.
ui::Point LibraryPoint(HWND h, const Form& f, ui::Point screen) {
  RECT outer;
  POINT client{0, 0};
  if (!GetWindowRect(h, &outer) || !ClientToScreen(h, &client)) return screen;
  return {screen.x - (client.x - outer.left - f.FrameWidth()), screen.y - (client.y - outer.top - f.FrameWidth())};
}

}  // namespace

std::optional<LRESULT> InputMessage(HWND h, Form* f, UINT msg, WPARAM wp, LPARAM lp) {
  auto press = [&](ui::MouseButton b, ui::ShiftState extra) {
    SetCapture(h);
    ui::input::MouseDown(*f, b, ShiftFrom(wp) | extra, LibraryPoint(h, *f, MessagePoint()));
    return 0;
  };
  auto release = [&](ui::MouseButton b) {
    if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == h) ReleaseCapture();
    ui::input::MouseUp(*f, b, ShiftFrom(wp), LibraryPoint(h, *f, MessagePoint()));
    return 0;
  };
  switch (msg) {
    case WM_LBUTTONDOWN: return press(ui::MouseButton::Left, 0);
    case WM_LBUTTONDBLCLK: return press(ui::MouseButton::Left, ui::ssDouble);
    case WM_RBUTTONDOWN: return press(ui::MouseButton::Right, 0);
    case WM_RBUTTONDBLCLK: return press(ui::MouseButton::Right, ui::ssDouble);
    case WM_MBUTTONDOWN: return press(ui::MouseButton::Middle, 0);
    case WM_MBUTTONDBLCLK: return press(ui::MouseButton::Middle, ui::ssDouble);
    case WM_LBUTTONUP: return release(ui::MouseButton::Left);
    case WM_RBUTTONUP: return release(ui::MouseButton::Right);
    case WM_MBUTTONUP: return release(ui::MouseButton::Middle);
    // A held press ends when another window takes the capture (a menu) or a
    // box cancels the mode; giving it up at our own release is no loss.
    case WM_CAPTURECHANGED:
      if (lp != 0 && reinterpret_cast<HWND>(lp) != h) ui::input::CaptureLost(*f);
      return 0;
    case WM_CANCELMODE: ui::input::CaptureLost(*f); break;
    case WM_MOUSEMOVE: ui::input::MouseMove(*f, ShiftFrom(wp), LibraryPoint(h, *f, MessagePoint())); return 0;
    case WM_KEYDOWN: ui::input::KeyDown(*f, static_cast<uint16_t>(wp), KeyShift()); return 0;
    // The library opens the context menu at the right button's release.
    case WM_CONTEXTMENU: return 0;
    case WM_CLOSE: ui::input::CloseRequest(*f); return 0;
    case WM_WINDOWPOSCHANGED: {
      // Moved by the window manager, the user or another program: the form
      // follows. The program's own moves come back here as the place it has.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!(pos->flags & SWP_NOMOVE)) ui::input::WindowMoved(*f, {pos->x, pos->y});
      break;
    }
    default: break;
  }
  // The program's own messages (the notification icon's callback).
  if (msg >= WM_USER && msg < 0xC000) {
    ui::input::WindowMessage(*f, msg, wp, lp);
    return 0;
  }
  return std::nullopt;
}

}  // namespace platform::win32
