#pragma once
#include <cstdint>

#include "ui/form.h"
#include "ui/menu.h"

namespace zorplin {

// A clone button window: looks and behaves like the parent, owns nothing.
class TCloneForm : public ui::Form {
 public:
  explicit TCloneForm(ui::Component* owner);

  ui::Panel* Button = nullptr;
  ui::PopupMenu* PopupMenu = nullptr;
  ui::MenuItem* DetectMenu = nullptr;
  ui::MenuItem* ShuffleMenu = nullptr;
  ui::MenuItem* AutoShuffleMenu = nullptr;
  ui::MenuItem* OptionMenu = nullptr;
  ui::MenuItem* AboutMenu = nullptr;
  ui::MenuItem* HelpMenu = nullptr;
  ui::MenuItem* Sep1 = nullptr;
  ui::MenuItem* HideMenu = nullptr;
  ui::MenuItem* CloseMenu = nullptr;

  int32_t DragAnchorX = 0;
  int32_t DragAnchorY = 0;

  // The context menu's items, made the first time they are needed: most
  // clones of a big family never open their menu, and the items are most of
  // a clone's memory. Until then the item fields are null.
  void NeedMenu();

  void FormShow(ui::Component* sender);
  void FormCloseQuery(ui::Component* sender, bool& canClose);
  void CloseMenuClick(ui::Component* sender);

  void ButtonMouseDown(ui::Component* sender, ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y);
  void ButtonMouseUp(ui::Component* sender, ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y);
  void ButtonMouseMove(ui::Component* sender, ui::ShiftState shift, int32_t x, int32_t y);
  void FormKeyDown(ui::Component* sender, uint16_t& key, ui::ShiftState shift);

  void DetectMenuClick(ui::Component* sender);
  void ShuffleMenuClick(ui::Component* sender);
  void AutoShuffleMenuClick(ui::Component* sender);
  void OptionMenuClick(ui::Component* sender);
  void AboutMenuClick(ui::Component* sender);
  void HelpMenuClick(ui::Component* sender);
  void HideMenuClick(ui::Component* sender);
};

}  // namespace zorplin
