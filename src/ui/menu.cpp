#include "ui/menu.h"

#include "ui/application.h"
#include "ui/backend.h"

namespace ui {

namespace {

PopupMenu* shownByHost = nullptr;

}  // namespace

MenuItem::MenuItem(Component* owner, std::string c) : Component(owner), caption(std::move(c)) {}

void MenuItem::Click() {
  if (OnClick) OnClick(this);
}

PopupMenu::~PopupMenu() {
  if (shownByHost == this) shownByHost = nullptr;
}

PopupMenu* PopupMenu::ShownByHost() { return shownByHost; }

void PopupMenu::ShowByHost() { shownByHost = this; }

MenuItem* PopupMenu::Add(Component* owner, std::string caption) {
  auto* item = new MenuItem(owner, std::move(caption));
  items.push_back(item);
  return item;
}

std::vector<MenuEntry> PopupMenu::VisibleEntries() const {
  std::vector<MenuEntry> out;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem* it = items[i];
    if (!it->visible) continue;
    out.push_back({it->caption, it->IsSeparator(), it->checked, it->enabled, static_cast<int>(i)});
  }
  return out;
}

void PopupMenu::Popup(int32_t x, int32_t y) {
  Application& app = App();
  if (OnPopup) OnPopup(this);
  app.FlushDirty();
  // The native menu is built now, from the items as they stand.
  const int chosen = app.Platform().TrackPopupMenu(VisibleEntries(), {x, y});
  if (chosen == kMenuShownByHost) {
    ShowByHost();
    return;
  }
  Choose(chosen);
}

void PopupMenu::Choose(int itemIndex) {
  if (itemIndex < 0 || itemIndex >= static_cast<int>(items.size())) return;
  MenuItem* item = items[static_cast<size_t>(itemIndex)];
  if (!item->enabled || item->IsSeparator()) return;
  App().Post(item, [item] { item->Click(); });
}

}  // namespace ui
