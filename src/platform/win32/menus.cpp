// Menus of the Win32 backend: the context menu, and F1 in an open menu.
#include "platform/win32/state.h"

namespace platform::win32 {

namespace {

// Posted to the application window: F1 was pressed in the open menu.
constexpr UINT kMenuHelpMessage = WM_APP + 2;

}  // namespace

std::optional<LRESULT> MenuMessage(BackendState* s, HWND h, UINT msg, LPARAM lp) {
  // F1 while a menu is open: the menu's loop sends it to the menu's owner.
  // The menu closes and the request runs after its loop: a box shown inside
  // it left Wine's menu half closed. Wine sends it twice for one press.
  if (s != nullptr && msg == WM_HELP) {
    if (reinterpret_cast<const HELPINFO*>(lp)->iContextType == HELPINFO_MENUITEM && !s->menuHelpPending) {
      s->menuHelpPending = true;
      EndMenu();
      PostMessageW(h, kMenuHelpMessage, 0, 0);
    }
    return TRUE;
  }
  if (s != nullptr && msg == kMenuHelpMessage) {
    s->menuHelpPending = false;
    ui::input::MenuHelp();
    return 0;
  }
  return std::nullopt;
}

int Win32Backend::TrackPopupMenu(const std::vector<ui::MenuEntry>& entries, ui::Point at) {
  ThemedControls themed;
  HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < entries.size(); ++i) {
    const ui::MenuEntry& e = entries[i];
    if (e.separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (e.checked ? MF_CHECKED : 0) | (e.enabled ? MF_ENABLED : MF_GRAYED);
    std::wstring caption = Wide(e.caption);
    AppendMenuW(menu, flags, i + 1, caption.c_str());
  }
  int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                s_->app, nullptr);
  DestroyMenu(menu);
  if (chosen <= 0 || static_cast<size_t>(chosen) > entries.size()) return -1;
  return entries[static_cast<size_t>(chosen) - 1].itemIndex;
}

}  // namespace platform::win32
