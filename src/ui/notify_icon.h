#pragma once
// The notification-area icon service. The shell keeps one record per icon
// (window, id) and reports the pointer's messages on the icon to that window
// as the record's callback message: wParam = the icon's id, lParam = the mouse
// message below.
#include <cstdint>

#include "ui/icon.h"

namespace ui {

class PopupMenu;

using NativeHandle = uintptr_t;

constexpr uint32_t NIM_ADD = 0, NIM_DELETE = 2;
constexpr uint32_t NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4;

// Mouse messages, as the shell reports them in lParam.
constexpr intptr_t WM_MOUSEMOVE = 0x0200;
constexpr intptr_t WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203;
constexpr intptr_t WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206;
constexpr intptr_t WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209;

constexpr uint32_t WM_USER = 0x0400;

struct NotifyIconData {
  uint32_t cbSize = 0;
  NativeHandle hWnd = 0;
  uint32_t uID = 0;
  uint32_t uFlags = 0;
  uint32_t uCallbackMessage = 0;
  const Icon* hIcon = nullptr;
  char szTip[64] = {};  // NUL-terminated
  // Not the shell's: the menu that the icon's right press opens, for a
  // notification area whose host shows the icon's menu itself. The host is
  // given the menu's visible items as they stand when the icon is added;
  // when it opens the menu the icon's WM_RBUTTONDOWN is sent at once, and
  // the menu that the program opens for it is what the host shows
  // (ui::kMenuShownByHost).
  PopupMenu* menu = nullptr;
};

// Adds (NIM_ADD) or removes (NIM_DELETE) an icon; the shell's answer.
bool ShellNotifyIcon(uint32_t message, const NotifyIconData& data);

}  // namespace ui
