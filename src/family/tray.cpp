// The parent's notification-area icon: its record and its mouse messages.
#include <algorithm>
#include <cstring>

#include "family/main_form.h"
#include "ui/application.h"
#include "ui/desktop.h"

namespace zorplin {

void TMainForm::FillTrayIconData() {
  TrayIconData.cbSize = 88;
  TrayIconData.hWnd = Handle();
  TrayIconData.uID = 1;
  TrayIconData.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON | ui::NIF_TIP;
  TrayIconData.uCallbackMessage = TrayCallbackMessage;
  TrayIconData.hIcon = ui::App().icon;
  TrayIconData.menu = TaskMenu;
  // The tip holds 63 bytes and its NUL; a longer title is cut before a
  // character, never inside one.
  const std::string& title = ui::App().title;
  size_t n = std::min(title.size(), sizeof TrayIconData.szTip - 1);
  if (n < title.size()) {
    while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
  }
  std::memset(TrayIconData.szTip, 0, sizeof TrayIconData.szTip);
  std::memcpy(TrayIconData.szTip, title.data(), n);
}

void TMainForm::Dispatch(ui::Message& message) {
  if (message.msg == TrayCallbackMessage) {
    TrayMessage(message);
  } else {
    ui::Form::Dispatch(message);
  }
}

void TMainForm::TrayMessage(ui::Message& message) {
  switch (message.lParam) {
    case ui::WM_LBUTTONDOWN:
      if (Visible()) {
        ButtonMouseDown(this, ui::MouseButton::Left, 0, 0, 0);
      } else {
        SetAllVisible(true);
      }
      break;
    case ui::WM_LBUTTONUP: ButtonMouseUp(this, ui::MouseButton::Left, 0, 0, 0); break;
    case ui::WM_RBUTTONDOWN: {
      DetectMenu->visible = ui::desktop::AsyncKeyDown(ui::VK_SHIFT);
      CloseTaskMenu->visible = DetectMenu->visible && Leave;
      ui::Point pt = ui::desktop::CursorPos();
      // The menu must belong to the foreground application, or it would not
      // close when the user clicks elsewhere.
      ui::desktop::ForegroundApplication();
      ui::App().ProcessMessages();
      TaskMenu->Popup(pt.x, pt.y);
      break;
    }
    default: break;
  }
}

}  // namespace zorplin
