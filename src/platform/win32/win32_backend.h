#pragma once
// The Win32 window backend: a real message loop on the thread that makes it.
//
// Maps: the loop -> GetMessageW / DispatchMessageW; posted work -> one
// message posted to the hidden application window; timers -> SetTimer on
// that window; button windows -> WS_POPUP (with WS_BORDER for the frame
// line) owned by the application window, the face drawn with DrawEdge and
// DrawTextW in the system colours; mouse and keys -> ui::input; menus ->
// TrackPopupMenu; boxes -> MessageBoxW; metrics -> GetSystemMetrics,
// SystemParametersInfoA(SPI_GETWORKAREA), the screen's LOGPIXELSY; the
// shell -> ShellExecuteW; dialogs -> a native child control per control;
// the notification area -> Shell_NotifyIconA; the end of the session -> the
// main form closed and the program ended before WM_ENDSESSION is answered.
// the common dialogs -> ChooseFontW, ChooseColorW; help -> WinHelpA, else the
// HTML document's page for the topic through ShellExecuteW; control cursors -> WM_SETCURSOR.
#include <functional>
#include <memory>
#include <string>

#include "ui/backend.h"

namespace platform::win32 {

struct BackendState;

class Win32Backend : public ui::Backend {
 public:
  Win32Backend(ui::System& system, const ui::ProgramIdentity& identity);
  ~Win32Backend() override;

  // Empty when the backend can run, else why not.
  std::string CannotRun() const;

  // Called when the Windows session ends (WM_ENDSESSION), after the main form
  // has been closed and the loop has run to its end: it must finish the
  // shutdown (free the application, so the forms are destroyed) and end the
  // process, since the system may end it as soon as the message is answered.
  std::function<void()> onSessionEnd;

  ui::Size ScreenSize() override;
  ui::Rect WorkArea() override;
  int PixelsPerInch() override;
  ui::TimeOfDay LocalTime() override;
  ui::Point CursorPos() override;
  void SetCursorPos(ui::Point p) override;
  bool AsyncKeyDown(uint16_t vk) override;
  void SetForeground(ui::Form* f) override;
  ui::TextExtent MeasureText(const ui::Font& font, const std::string& text) override;
  ui::NativeHandle CreateNativeWindow(ui::Form& f) override;
  void DestroyNativeWindow(ui::Form& f, ui::NativeHandle h) override;
  void UpdateNativeWindow(ui::Form& f, uint8_t dirtyFlags) override;
  void Raise(ui::Form& f) override;
  void SetModal(ui::Form* f) override;
  bool WaitAndDispatch() override;
  void DispatchPending() override;
  void Wake() override;
  void StartTimer(ui::Timer& t, uint32_t intervalMs) override;
  void StopTimer(ui::Timer& t) override;
  int TrackPopupMenu(const std::vector<ui::MenuEntry>& entries, ui::Point at) override;
  void MessageBox(const std::string& caption, const std::string& text, ui::BoxIcon icon) override;
  bool NotifyIcon(uint32_t message, const ui::NotifyIconData& data) override;
  bool ChooseFont(ui::Font& font) override;
  bool ChooseColor(ui::Color& color) override;
  bool WinHelp(ui::NativeHandle window, const std::string& file, uint32_t command, uint32_t data) override;
  void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                    int show) override;

 private:
  std::unique_ptr<BackendState> s_;
};

}  // namespace platform::win32
