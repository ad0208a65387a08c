#pragma once
// The Qt backend's one state object and the helpers its files share.
#include <xcb/xcb.h>

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "ui/backend.h"
#include "ui/form.h"
#include "ui/notify_icon.h"

class QSystemTrayIcon;

namespace ui::qt {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// X11 holds window sizes and positions in 16 bits.
inline int ClampCoord(int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); }
inline int ClampExtent(int32_t v) { return std::clamp<int32_t>(v, 1, 32767); }
inline QRect ClampedBounds(const Form& f) {
  return {ClampCoord(f.Left()), ClampCoord(f.Top()), ClampExtent(f.Width()), ClampExtent(f.Height())};
}

inline ShiftState ShiftFrom(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  ShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

inline bool ButtonFrom(Qt::MouseButton q, MouseButton& out) {
  switch (q) {
    case Qt::LeftButton: out = MouseButton::Left; return true;
    case Qt::RightButton: out = MouseButton::Right; return true;
    case Qt::MiddleButton: out = MouseButton::Middle; return true;
    default: return false;
  }
}

inline uint16_t VirtualKeyFrom(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
  }
}

struct State {
  State(int& argc, char** argv) : app(argc, argv) {}

  QApplication app;
  xcb_connection_t* xcb = nullptr;
  xcb_atom_t netWmState = 0, skipTaskbar = 0, skipPager = 0;
  std::unordered_map<Timer*, std::unique_ptr<QTimer>> timers;
  std::unordered_map<std::string, QFont> fonts;
  Font lastFontDesc;
  int lastFontPpi = 0;
  const QFont* lastFont = nullptr;  // points into fonts
  QObject* waker = nullptr;
  bool wakePending = false;
  bool shiftLatched = false;
  Form* modal = nullptr;
  QWindow* dispatching = nullptr;
  // Notification-area icons by (window, id), children of the application.
  std::map<std::pair<NativeHandle, uint32_t>, QSystemTrayIcon*> trayIcons;
  bool windowIconSet = false;
  QObject* trayRelay = nullptr;  // qt_tray.cpp's, a child of the application

  QColor Resolve(Color c) const;
  const QFont& FontFor(const Font& f, int ppi);
  static QFont MakeFont(const Font& f, int ppi);
  xcb_atom_t Atom(const char* name);
  void KeepOffTaskbar(QWindow& w);
};

// Button windows: frameless windows painted from the form's state.
NativeHandle CreateButtonWindow(State& s, Form& f);
void DestroyButtonWindow(State& s, NativeHandle h);
void UpdateButtonWindow(State& s, Form& f, uint8_t flags);
// Raises the window, and with activate asks for the keyboard focus too.
void RaiseButtonWindow(State& s, Form& f, bool activate);

// Dialogs: a top-level widget with one child widget per control
// (qt_dialogs.cpp). Every form with a border is a dialog.
inline bool IsDialogForm(const Form& f) { return f.borderStyle != BorderStyle::None; }
NativeHandle CreateDialogWindow(State& s, Form& f);
void DestroyDialogWindow(State& s, NativeHandle h);
void UpdateDialogWindow(State& s, Form& f, uint8_t flags);
void RaiseDialogWindow(Form& f);
// Reports F1 in an open menu to the library.
void WatchMenuHelp(QObject& menu);
Form& FormOfButtonWindow(NativeHandle h);

// Notification-area icons and the program icon (qt_tray.cpp).
void DropTrayIcons(State& s, NativeHandle window);
// Makes the application's icon every window's icon, once it is known.
void UseApplicationIcon(State& s);

}  // namespace ui::qt
