#pragma once
// The Qt backend: Qt 6 on X11.
//
// Checklist of what it maps:
// - a button window -> a bare xcb window on Qt's connection (a QRasterWindow
//   without X11), frameless, kept out of the taskbar and the
//   pager (_NET_WM_STATE_SKIP_*), created when the library first needs the
//   window and moved only where the library says; bounds are clamped to what
//   X11 can hold (16-bit sizes and positions);
// - the face and frame line -> one server pixmap per distinct look, the
//   windows' background, so exposes need no client;
// - mouse, keys, close requests -> ui::input, with screen coordinates;
// - timers -> one QTimer per armed ui::Timer; posted work -> one coalesced
//   Qt event that runs Application::RunPosted;
// - popup menus -> a QMenu built when it opens and gone when it closes;
// - the exception box -> QMessageBox; screen, work area, pointer, Shift
//   state, time of day -> QScreen, QCursor, X11 keyboard state, QTime;
// - system colours -> the desktop's QPalette; face names -> installed faces
//   through Qt's font substitutions;
// - notification-area icons -> QSystemTrayIcon (StatusNotifierItem or the
//   XEmbed tray), its activations -> the record's callback message; the
//   program icon -> every window's icon.
#include <memory>

#include "ui/backend.h"

namespace ui::qt {

struct State;

class QtBackend : public Backend {
 public:
  QtBackend(int& argc, char** argv);
  ~QtBackend() override;

  Size ScreenSize() override;
  Rect WorkArea() override;
  int PixelsPerInch() override;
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

// Whether an X display can be reached at all, checked before Qt starts.
bool DisplayAvailable();

}  // namespace ui::qt
