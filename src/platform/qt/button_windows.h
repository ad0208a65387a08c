#pragma once
// The button windows: bare X windows made with xcb on Qt's own X connection.
//
// Maps: a borderless form -> an X window with _MOTIF_WM_HINTS asking for no
// decorations, WM_CLASS from the program's identity, _NET_WM_PID, WM_HINTS,
// the program icon as _NET_WM_ICON, kept out of the taskbar and pager
// (_NET_WM_STATE_SKIP_*) and placed where the library says (WM_NORMAL_HINTS
// with a user position, then plain configure requests); bounds clamped to
// X11's 16 bits; the face and frame line -> one server pixmap per distinct
// look as the windows' background, so exposes need no client; presses,
// releases, motion, key presses and WM_DELETE_WINDOW -> ui::input, dropped
// while a modal form or box shuts them out; bringing to the front -> a
// stacking request and _NET_ACTIVE_WINDOW (under i3, whose buttons are
// unmanaged, SetInputFocus); a press on a window without the keyboard -> the
// window activated (unmanaged: SetInputFocus); the focused window closing -> its
// owner activated first; under i3, another window of the program's that i3
// names active (a dialog, a box) -> SetInputFocus with the time of that
// naming; a map the window manager leaves unanswered -> sent
// again; for screen readers -> an accessible push button
// (accessible_buttons.h); the windows of forms destroyed while the program
// ends -> left to the server, which destroys them at the connection's close.
#include <xcb/xcb.h>

#include <memory>
#include <string>

#include "platform/qt_look/look.h"
#include "ui/backend.h"

namespace platform::qt {

class Layer;

// The connection's screen of that number; null if it has none.
xcb_screen_t* ScreenOf(xcb_connection_t* c, int number);

class ButtonWindows {
 public:
  // Null when the connection's screen cannot take the faces' pixels as they
  // are drawn (anything but TrueColor of depth 24 or 30, 8 or 10 bits a
  // channel, in 32-bit pixels).
  static std::unique_ptr<ButtonWindows> Open(xcb_connection_t* c, xcb_screen_t* screen, Look& look,
                                             const ui::ProgramIdentity& id);
  ~ButtonWindows();

  NativeWindow* Create(ui::Form& f);
  // True when Shift was pressed in a button window since the last call.
  bool TakeShiftLatch();
  // The windows of forms destroyed once the program was ending are left to
  // the server, which destroys them when the connection closes; this sends
  // their destroys now.
  void DestroyLeftStanding();

 private:
  explicit ButtonWindows(std::unique_ptr<Layer> layer);
  std::unique_ptr<Layer> layer_;
};

}  // namespace platform::qt
