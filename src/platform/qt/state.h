#pragma once
// The Qt platform's one state object and the helpers its files share.
#include <QApplication>
#include <QTimer>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/qt/button_windows.h"
#include "platform/qt_look/look.h"
#include "ui/events.h"
#include "ui/menu.h"
#include "ui/notify_icon.h"

class QMenu;
class QAction;
class QSystemTrayIcon;

namespace platform::qt {

inline ui::ShiftState ShiftFrom(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  ui::ShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ui::ssShift;
  if (m & Qt::AltModifier) s |= ui::ssAlt;
  if (m & Qt::ControlModifier) s |= ui::ssCtrl;
  if (b & Qt::LeftButton) s |= ui::ssLeft;
  if (b & Qt::RightButton) s |= ui::ssRight;
  if (b & Qt::MiddleButton) s |= ui::ssMiddle;
  return s;
}

inline bool ButtonFrom(Qt::MouseButton q, ui::MouseButton& out) {
  switch (q) {
    case Qt::LeftButton: out = ui::MouseButton::Left; return true;
    case Qt::RightButton: out = ui::MouseButton::Right; return true;
    case Qt::MiddleButton: out = ui::MouseButton::Middle; return true;
    default: return false;
  }
}

struct State {
  State(int& argc, char** argv);
  ~State();

  QApplication app;
  // Qt's X connection; null on another platform.
  xcb_connection_t* xcb = nullptr;
  // The screen of the display Qt opened, whose root holds every button.
  xcb_screen_t* screen = nullptr;
  // The X connection broke and the process is ending: nothing native is
  // touched any more (qt_backend.cpp's exit hook).
  bool gone = false;
  Look look;
  // Null without an X connection whose screen suits them; gone before the
  // application.
  std::unique_ptr<ButtonWindows> buttons;
  // Every X error of a request nobody checks, written to stderr (x_errors.h).
  std::unique_ptr<class XErrorLog> xErrors;
  // The root window's work area, kept until it or the screen changes
  // (qt_backend.cpp).
  std::unique_ptr<class WorkAreaWatch> workArea;
  std::unordered_map<ui::Timer*, std::unique_ptr<QTimer>> timers;
  QObject* waker = nullptr;
  bool wakePending = false;
  // Shift seen at a tray icon's report since the last query.
  bool shiftLatched = false;
  // Notification-area icons by (window, id), children of the application;
  // null until registered, when the loop runs (qt_tray.cpp).
  std::map<std::pair<ui::NativeHandle, uint32_t>, QSystemTrayIcon*> trayIcons;
  // The icons added but not registered yet, by the number of their NIM_ADD.
  std::map<std::pair<ui::NativeHandle, uint32_t>, uint64_t> trayPending;
  uint64_t trayAdds = 0;
  bool windowIconSet = false;
  QObject* trayRelay = nullptr;  // qt_tray.cpp's, a child of the application
  // The exported menu of the icon whose host is opening it, while the
  // program handles the right press that stands for it (qt_tray.cpp).
  QMenu* hostMenu = nullptr;
  bool hostMenuFilled = false;  // the program opened its menu for that press
};

// A menu's entries as actions of menu, each with the entry's itemIndex.
std::vector<std::pair<QAction*, int>> AddMenuEntries(QMenu& menu, const std::vector<ui::MenuEntry>& entries);

// Dialogs: a top-level widget with one child widget per control
// (qt_dialogs.cpp).
NativeWindow* CreateDialogWindow(State& s, ui::Form& f);

// Notification-area icons and the program icon (qt_tray.cpp).
void DropTrayIcons(State& s, ui::NativeHandle window);
// The program's menu for the press of the host opening s.hostMenu: its
// entries become that menu's, which the host reads over DBusMenu.
void ShowMenuInHost(State& s, const std::vector<ui::MenuEntry>& entries);
// Makes the application's icon every window's icon, once it is known.
void UseApplicationIcon(State& s);

}  // namespace platform::qt
