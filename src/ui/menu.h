#pragma once
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/events.h"

namespace ui {

class PopupMenu;

class MenuItem : public Component {
 public:
  MenuItem(Component* owner, std::string caption);

  std::string caption;  // "-" is a separator
  bool visible = true;
  bool checked = false;
  bool enabled = true;
  NotifyEvent OnClick;

  bool IsSeparator() const { return caption == "-"; }
  // Runs the click handler as a choice of the item does.
  void Click();
};

// What a backend shows of a menu while it is open.
struct MenuEntry {
  std::string caption;
  bool separator = false;
  bool checked = false;
  bool enabled = true;
  int itemIndex = 0;  // position in PopupMenu::items
};

// TrackPopupMenu's answer when another process shows the menu: a notification
// area's host that asks for the icon's menu as it opens its own. The entry
// chosen there comes later, through input::MenuChoice.
inline constexpr int kMenuShownByHost = -2;

class PopupMenu : public Component {
 public:
  explicit PopupMenu(Component* owner) : Component(owner) {}
  ~PopupMenu() override;

  std::vector<MenuItem*> items;
  NotifyEvent OnPopup;

  MenuItem* Add(Component* owner, std::string caption);
  // Runs OnPopup, then opens the menu with its top-left corner at the screen
  // point. The chosen item's click handler runs from the message loop once the
  // menu has closed, as a posted command does.
  void Popup(int32_t x, int32_t y);

  std::vector<MenuEntry> VisibleEntries() const;

  // The menu a host shows now (the last one whose Popup the backend answered
  // with kMenuShownByHost, or that a host was given as it stands), while it
  // exists.
  static PopupMenu* ShownByHost();
  void ShowByHost();
  // Posts the click of the item at itemIndex, as a choice in the open menu.
  void Choose(int itemIndex);
};

}  // namespace ui
