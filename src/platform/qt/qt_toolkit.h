#pragma once
// The toolkit of the Linux backend: Qt 6 on X11, built as a module that the
// X11 layer loads once the first button is on the screen (xcb/toolkit.h).
//
// Checklist of what it maps:
// - the loop -> Qt's, watching the X11 layer's connection and the session
//   signals' pipe; timers -> one QTimer per armed ui::Timer; posted work ->
//   one coalesced Qt event that runs Application::RunPosted;
// - a form with a border -> a dialog widget (qt_dialogs.cpp);
// - popup menus -> a QMenu built when it opens and gone when it closes;
// - the exception box -> QMessageBox; its and the menus' places -> Qt's
//   logical coordinates from the program's device pixels (qt::DeviceSpace);
// - system colours -> the desktop's QPalette, handed to the button windows;
//   face names in dialogs -> installed faces through Qt's font substitutions;
// - notification-area icons -> QSystemTrayIcon (StatusNotifierItem or the
//   XEmbed tray), its activations -> the record's callback message; the
//   program icon -> every dialog's icon;
// - the button windows -> accessible push buttons (accessible_buttons.h).
#include <memory>
#include <string>

#include "platform/xcb/toolkit.h"

namespace platform::qt {

using namespace ui;

struct State;

class QtToolkit : public xcb::Toolkit {
 public:
  explicit QtToolkit(const xcb::ToolkitStart& start);
  ~QtToolkit() override;

  bool WaitAndDispatch() override;
  void DispatchPending() override;
  void Wake() override;
  void StartTimer(Timer& t, uint32_t ms) override;
  void StopTimer(Timer& t) override;
  xcb::NativeWindow* CreateDialog(Form& f) override;
  bool ModalShown() override;
  bool BringBackModal() override;
  bool TakeShiftLatch() override;
  void CloseAll() override;
  int TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) override;
  void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) override;
  // In qt_tray.cpp.
  bool NotifyIcon(uint32_t message, const NotifyIconData& data) override;
  void DropTrayIcons(NativeHandle window) override;
  // In qt_dialogs.cpp.
  bool ChooseFont(Font& font) override;
  bool ChooseColor(Color& color) override;
  bool WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) override;
  void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                    int show) override;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace platform::qt
