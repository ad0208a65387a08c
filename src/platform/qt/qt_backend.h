#pragma once
// The Qt backend: Qt 6 on X11.
//
// Checklist of what it maps:
// - a borderless form -> a button window (button_windows.h) on Qt's X
//   connection; a form with a border -> a dialog widget (qt_dialogs.cpp);
//   the kind is chosen once, when the window is made;
// - timers -> one QTimer per armed ui::Timer; posted work -> one coalesced
//   Qt event that runs Application::RunPosted;
// - popup menus -> a QMenu built when it opens and gone when it closes;
// - the exception box -> QMessageBox; screen, work area, pointer, Shift
//   state, time of day -> QScreen and _NET_WORKAREA in device pixels from
//   the primary monitor's corner (qt::DeviceSpace), the X pointer, X11
//   keyboard state, QTime;
// - system colours -> the desktop's QPalette; face names -> installed faces:
//   a face fontconfig lacks is asked for by its first installed substitute;
// - notification-area icons -> QSystemTrayIcon (StatusNotifierItem or the
//   XEmbed tray), its activations -> the record's callback message; the
//   program icon -> every window's icon.
#include <memory>
#include <string>

#include "ui/backend.h"

class QString;

namespace platform::qt {

using namespace ui;

struct State;

class QtBackend : public Backend {
 public:
  // The program's identity names its windows and its font substitutions.
  QtBackend(int& argc, char** argv, ui::System& system, const ProgramIdentity& identity);
  ~QtBackend() override;

  // Why the program cannot start at all, checked before Qt runs (which
  // aborts the process when it cannot connect): no X display answers, or
  // -platform names another platform. Empty when it can.
  static std::string CannotStart(int argc, char** argv);
  // Why the program cannot run on the display Qt opened (no X11 connection,
  // a screen the button windows cannot draw on); empty when it can.
  std::string CannotRun() const;
  // The X display Qt will connect to: the last -display (or --display)
  // argument, else DISPLAY; empty for DISPLAY unset.
  static std::string DisplayName(int argc, char** argv);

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
  // In qt_tray.cpp.
  bool NotifyIcon(uint32_t message, const NotifyIconData& data) override;
  // In qt_dialogs.cpp.
  bool ChooseFont(Font& font) override;
  bool ChooseColor(Color& color) override;
  bool WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) override;
  void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                    int show) override;

 private:
  std::unique_ptr<State> s_;
};

// Whether fontconfig has a font of this family, by any of its names (a
// Japanese face is often listed under its Latin name first). A face the
// desktop lacks is asked for by its first installed substitute.
bool FamilyInstalled(const QString& family);

}  // namespace platform::qt
