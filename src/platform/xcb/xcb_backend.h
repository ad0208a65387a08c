#pragma once
// The Linux backend: X11 through xcb for everything the button windows
// need, so the first one is drawn before any toolkit is loaded; the toolkit
// (Qt, a module loaded when the loop first runs or a dialog, menu or box is
// first needed) for the loop, timers, menus, boxes, dialogs, the tray icon
// and the accessibility bridge (toolkit.h).
//
// Checklist of what it maps itself:
// - a borderless form -> a button window (button_windows.h) on this
//   layer's own X connection; a form with a border -> the toolkit's dialog;
// - screen, work area, resolution -> ScreenMetrics (RandR's primary
//   monitor, _NET_WORKAREA, Xft.dpi and the scale factor) in device pixels
//   from the primary monitor's corner; pointer and Shift -> the X pointer's
//   state; time of day -> localtime_r;
// - text measures and faces -> FreeType through fontconfig (face.h), after
//   the program's font substitutions; system colours -> the toolkit's
//   defaults until it runs, then the desktop's palette;
// - SIGTERM, SIGHUP and SIGINT -> the session's end, read by the loop;
// - what is asked of the toolkit before it runs (timers, posted work, the
//   tray icon's record) -> kept and handed over when it starts.
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xcb/button_windows.h"
#include "platform/xcb/face.h"
#include "platform/xcb/screen.h"
#include "platform/xcb/toolkit.h"
#include "ui/backend.h"
#include "ui/notify_icon.h"

namespace platform::xcb {

using namespace ui;

// The display the program and its toolkit connect to: the last -display
// (or --display) argument, else DISPLAY; empty for DISPLAY unset.
std::string DisplayName(int argc, char** argv);
// The value of one of Qt's command-line options, empty without it.
std::string QtOption(int argc, char** argv, std::string_view option);

// Finds the toolkit when it is first needed; an empty answer says why not.
using ToolkitLoader = MakeToolkitFn (*)(ui::System& system, std::string& why);
// The Qt module beside the executable, or in the installed library folder.
MakeToolkitFn LoadToolkitModule(ui::System& system, std::string& why);

class XcbBackend : public Backend, private ToolkitHost {
 public:
  // Connects to the display; CannotRun says whether it worked.
  XcbBackend(int& argc, char** argv, ui::System& system, const ProgramIdentity& identity, ToolkitLoader loader);
  ~XcbBackend() override;

  // Why the program cannot run here (no X display, a screen the button
  // windows cannot draw on); empty when it can. noDisplay tells the first.
  std::string CannotRun(bool* noDisplay = nullptr) const;

  Size ScreenSize() override;
  Rect WorkArea() override;
  int PixelsPerInch() override;
  size_t WindowLimit() override;
  TimeOfDay LocalTime() override;
  Point CursorPos() override;
  void SetCursorPos(Point p) override;
  bool AsyncKeyDown(uint16_t vk) override;
  void SetForeground(Form* f) override;
  TextExtent MeasureText(const Font& font, const std::string& text) override;
  NativeHandle CreateNativeWindow(Form& f) override;
  void DestroyNativeWindow(Form& f, NativeHandle h) override;
  void UpdateNativeWindow(Form& f, uint8_t flags) override;
  void Raise(Form& f) override;
  void SetModal(Form* f) override;
  bool WaitAndDispatch() override;
  void DispatchPending() override;
  void Wake() override;
  void StartTimer(Timer& t, uint32_t ms) override;
  void StopTimer(Timer& t) override;
  int TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) override;
  void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) override;
  bool NotifyIcon(uint32_t message, const NotifyIconData& data) override;
  bool ChooseFont(Font& font) override;
  bool ChooseColor(Color& color) override;
  bool WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) override;
  void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                    int show) override;

 private:
  // ToolkitHost.
  int ConnectionFd() const override;
  void ConnectionReadable() override;
  int SignalFd() const override;
  void SignalReadable() override;
  bool BeforeSleep() override;
  void Flush() override;
  void UsePalette(const std::vector<std::pair<int, uint32_t>>& colours) override;
  AccessibleHost& Buttons() override;
  void Observe(ButtonObserver* observer) override;
  void DisplayGone() override;
  bool Gone() const override { return gone_; }

  // The toolkit, loaded and started on first need.
  platform::xcb::Toolkit& Toolkit();
  xcb_window_t Root() const { return screen_->root; }

  int& argc_;
  char** argv_;
  ProgramIdentity identity_;
  ToolkitLoader loader_;
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::unique_ptr<ScreenMetrics> metrics_;
  std::unique_ptr<Fonts> fonts_;
  Palette palette_;
  std::unique_ptr<ButtonWindows> buttons_;
  std::unique_ptr<platform::xcb::Toolkit> toolkit_;
  // An event read into the connection's queue while the loop was about to sleep.
  xcb_generic_event_t* held_ = nullptr;
  // The X connection broke and the process is ending: nothing native is
  // touched any more.
  bool gone_ = false;
  // What waits for the toolkit.
  std::vector<std::pair<Timer*, uint32_t>> timers_;  // in the order armed
  std::vector<NotifyIconData> icons_;
  bool wakePending_ = false;
};

}  // namespace platform::xcb
