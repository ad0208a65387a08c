#include "family/button_window.h"
#include "family/clone_form.h"
#include "family/main_form.h"

namespace zorplin {

void TMainForm::ButtonMouseDown(ui::Component*, ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y) {
  DragAnchorX = x;
  DragAnchorY = y;
  if (button != ui::MouseButton::Left || (shift & ui::ssShift) != 0) return;
  PushFace(*Button);
}

void TMainForm::PushFace(ui::Panel& face) {
  face.SetBevelOuter(ui::Bevel::Lowered);
  for (int32_t i = 0; i < Increment; ++i) SpawnClone();
}

void TMainForm::ButtonMouseUp(ui::Component*, ui::MouseButton, ui::ShiftState, int32_t, int32_t) {
  Button->SetBevelOuter(ui::Bevel::Raised);
}

void TMainForm::ButtonMouseMove(ui::Component*, ui::ShiftState shift, int32_t x, int32_t y) {
  DragWindow(*this, shift, x, y, DragAnchorX, DragAnchorY);
  if (!Leave) return;
  FleeFrom(*this, x, y);
}

void TMainForm::FormKeyDown(ui::Component*, uint16_t& key, ui::ShiftState) {
  if (key == ui::VK_SPACE || key == ui::VK_RETURN) SpawnClone();
  if (key == ui::VK_ESCAPE) PopupMenu->Popup(Left(), Top());
}

void TCloneForm::ButtonMouseDown(ui::Component*, ui::MouseButton button, ui::ShiftState shift, int32_t x, int32_t y) {
  DragAnchorX = x;
  DragAnchorY = y;
  if (button == ui::MouseButton::Left && (shift & ui::ssShift) == 0) MainForm().PushFace(*Button);
  if (button == ui::MouseButton::Right) {
    NeedMenu();
    DetectMenu->visible = (shift & ui::ssShift) != 0;
  }
}

void TCloneForm::ButtonMouseUp(ui::Component*, ui::MouseButton, ui::ShiftState, int32_t, int32_t) {
  Button->SetBevelOuter(ui::Bevel::Raised);
}

void TCloneForm::ButtonMouseMove(ui::Component*, ui::ShiftState shift, int32_t x, int32_t y) {
  DragWindow(*this, shift, x, y, DragAnchorX, DragAnchorY);
  if (!MainForm().Leave) return;
  FleeFrom(*this, x, y);
}

void TCloneForm::FormKeyDown(ui::Component*, uint16_t& key, ui::ShiftState shift) {
  if (key == ui::VK_SPACE || key == ui::VK_RETURN) MainForm().SpawnClone();
  if (key == ui::VK_ESCAPE) {
    NeedMenu();
    DetectMenu->visible = (shift & ui::ssShift) != 0;
    PopupMenu->Popup(Left(), Top());
  }
}

}  // namespace zorplin
