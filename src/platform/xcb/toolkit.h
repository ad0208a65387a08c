#pragma once
// The seam between the X11 layer, which draws and places the button windows
// from the first instant, and the toolkit (Qt), which is loaded only once the
// first button is on the screen and then runs the loop, the timers, menus,
// boxes, dialogs, the tray icon and the accessibility bridge.
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/xcb/native_window.h"
#include "ui/backend.h"

namespace platform::xcb {

// What a screen reader's bridge reads of the button windows, by window id.
class AccessibleHost {
 public:
  virtual ~AccessibleHost() = default;
  // Every button window there is now, in the order they were made.
  virtual std::vector<xcb_window_t> Windows() const = 0;
  virtual bool Exists(xcb_window_t w) const = 0;
  // The text its face shows, UTF-8, one line per panel.
  virtual std::string FaceText(xcb_window_t w) const = 0;
  // Root coordinates in device pixels.
  virtual ui::Rect Bounds(xcb_window_t w) const = 0;
  virtual bool Shown(xcb_window_t w) const = 0;
  // The button window holding the keyboard focus; 0 for none.
  virtual xcb_window_t Focused() const = 0;
  // Pressed by a tool: later, from the loop, as the Space key presses it.
  virtual void Press(xcb_window_t w) = 0;
  // Raised with the keyboard focus asked for.
  virtual void Activate(xcb_window_t w) = 0;
};

// What the button windows tell the bridge as it happens.
class ButtonObserver {
 public:
  virtual ~ButtonObserver() = default;
  virtual void Created(xcb_window_t w) = 0;
  virtual void Destroyed(xcb_window_t w) = 0;
  virtual void FaceChanged(xcb_window_t w) = 0;
  virtual void ShownChanged(xcb_window_t w, bool shown) = 0;
  virtual void FocusIn(xcb_window_t w) = 0;
};

// What the toolkit is given of the X11 layer.
class ToolkitHost {
 public:
  virtual ~ToolkitHost() = default;
  // The layer's X connection, and the pipe the session signals write to:
  // the toolkit's loop watches both and calls back when they are readable.
  virtual int ConnectionFd() const = 0;
  virtual void ConnectionReadable() = 0;
  virtual int SignalFd() const = 0;
  virtual void SignalReadable() = 0;
  // Before the loop sleeps: requests leave, and true when events already
  // read into the connection's queue wait (the toolkit then calls
  // ConnectionReadable from the loop).
  virtual bool BeforeSleep() = 0;
  // The button windows' requests leave now (before a call that may block).
  virtual void Flush() = 0;
  // The desktop's colours for the system colours, 0x00RRGGBB by index.
  virtual void UsePalette(const std::vector<std::pair<int, uint32_t>>& colours) = 0;
  virtual AccessibleHost& Buttons() = 0;
  virtual void Observe(ButtonObserver* observer) = 0;
  // The toolkit's own X connection broke: the process ends, settings saved.
  virtual void DisplayGone() = 0;
  virtual bool Gone() const = 0;
};

// The toolkit's side. Every call comes from the loop's thread.
class Toolkit {
 public:
  virtual ~Toolkit() = default;

  virtual bool WaitAndDispatch() = 0;
  virtual void DispatchPending() = 0;
  virtual void Wake() = 0;
  virtual void StartTimer(ui::Timer& t, uint32_t ms) = 0;
  virtual void StopTimer(ui::Timer& t) = 0;

  virtual NativeWindow* CreateDialog(ui::Form& f) = 0;
  // A toolkit window that shuts the button windows out (a message box, a
  // common dialog) is up.
  virtual bool ModalShown() = 0;
  // Brings the modal dialog or box back to the front with the focus.
  virtual bool BringBackModal() = 0;
  // Shift seen at a tray icon's report since the last call.
  virtual bool TakeShiftLatch() = 0;
  // Their nested loops end: the session is ending.
  virtual void CloseAll() = 0;

  virtual int TrackPopupMenu(const std::vector<ui::MenuEntry>& entries, ui::Point at) = 0;
  virtual void MessageBox(const std::string& caption, const std::string& text, ui::BoxIcon icon) = 0;
  virtual bool NotifyIcon(uint32_t message, const ui::NotifyIconData& data) = 0;
  virtual void DropTrayIcons(ui::NativeHandle window) = 0;
  virtual bool ChooseFont(ui::Font& font) = 0;
  virtual bool ChooseColor(ui::Color& color) = 0;
  virtual bool WinHelp(ui::NativeHandle window, const std::string& file, uint32_t command, uint32_t data) = 0;
  virtual void ShellExecute(const std::string& verb, const std::string& file, const std::string& params,
                            const std::string& dir, int show) = 0;
};

// How the toolkit is made: its module's entry point, or a direct call in a
// build that links it in. argc and argv stay alive as long as the toolkit.
struct ToolkitStart {
  int* argc;
  char** argv;
  ui::System* system;
  const ui::ProgramIdentity* identity;
  ToolkitHost* host;
};
using MakeToolkitFn = Toolkit* (*)(const ToolkitStart&);
// The module's exported entry point.
inline constexpr char kMakeToolkitSymbol[] = "zorplin_make_toolkit";

}  // namespace platform::xcb
