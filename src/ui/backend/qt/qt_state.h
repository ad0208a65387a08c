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
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ui/backend.h"
#include "ui/form.h"
#include "ui/notify_icon.h"

class QPainter;
class QSystemTrayIcon;

namespace ui::qt {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A colour's 0x00BBGGRR value.
inline QColor RgbColor(uint32_t rgb) {
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// Interns the atoms with one round trip: every request leaves before the
// first reply is read. An atom the server does not answer is 0.
template <size_t N>
void InternAtoms(xcb_connection_t* c, const char* const (&names)[N], xcb_atom_t* const (&out)[N]) {
  xcb_intern_atom_cookie_t cookies[N];
  for (size_t i = 0; i < N; ++i) cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(names[i])), names[i]);
  for (size_t i = 0; i < N; ++i) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
    *out[i] = r != nullptr ? r->atom : 0;
    std::free(r);
  }
}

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

// What decides a QFont (a font's colour and character set do not), as the
// key of the font cache; a lookup borrows the name.
struct FontKey {
  std::string_view name;
  int32_t size;
  FontStyles style;
  FontPitch pitch;
  int ppi;
  bool operator==(const FontKey&) const = default;
};

struct FontEntry {
  std::string name;  // FontKey::name points here
  QFont font;
};

struct FontKeyHash {
  size_t operator()(const FontKey& k) const {
    size_t h = std::hash<std::string_view>()(k.name);
    for (size_t v : {size_t(uint32_t(k.size)), size_t(k.style), size_t(k.pitch), size_t(uint32_t(k.ppi))})
      h = h * 1000003u ^ v;
    return h;
  }
};

// The bare xcb button windows (qt_button_window.cpp).
class XLayer;
struct XLayerDelete {
  void operator()(XLayer* layer) const;
};

struct State {
  State(int& argc, char** argv) : app(argc, argv) {}

  QApplication app;
  xcb_connection_t* xcb = nullptr;
  xcb_atom_t netWmState = 0, skipTaskbar = 0, skipPager = 0;
  // Made on the first button window, if the screen suits it; gone before the
  // application.
  std::unique_ptr<XLayer, XLayerDelete> xLayer;
  bool xLayerTried = false;
  std::unordered_map<Timer*, std::unique_ptr<QTimer>> timers;
  // Entries live on the heap, so a key's name stays put when the map rehashes.
  std::unordered_map<FontKey, std::unique_ptr<FontEntry>, FontKeyHash> fonts;
  QObject* waker = nullptr;
  bool wakePending = false;
  bool shiftLatched = false;
  QWindow* dispatching = nullptr;
  // Notification-area icons by (window, id), children of the application.
  std::map<std::pair<NativeHandle, uint32_t>, QSystemTrayIcon*> trayIcons;
  bool windowIconSet = false;
  QObject* trayRelay = nullptr;  // qt_tray.cpp's, a child of the application

  QColor Resolve(Color c) const;
  const QFont& FontFor(const Font& f, int ppi);
  static QFont MakeFont(const Font& f, int ppi);
  // Set on the withdrawn window before each map.
  void KeepOffTaskbar(xcb_window_t w);
};

// A bevel width pixels wide along r's edges, light at the top and left when
// raised (qt_button_window.cpp).
void DrawBevel(QPainter& p, QRect r, int width, bool raised, const State& s);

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
