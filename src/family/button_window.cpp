#include "family/button_window.h"

#include "family/random.h"
#include "ui/desktop.h"

namespace zorplin {

void DescribeButtonWindow(ui::Form& form, std::string_view caption) {
  form.SetCaption(std::string(caption));
  form.borderStyle = ui::BorderStyle::None;
  form.frameLine = true;
  form.positionMode = ui::FormPosition::DefaultPosOnly;
  form.keyPreview = true;
}

ui::Panel* MakeFace(ui::Form& form) {
  auto* face = new ui::Panel(&form, form);
  face->SetName("Button");
  face->align = ui::Align::Client;
  face->bevelWidth = 2;
  face->SetBevelOuter(ui::Bevel::Raised);
  face->SetCaption(std::string(res::kFaceText));
  return face;
}

void DragWindow(ui::Form& window, ui::ShiftState shift, int32_t x, int32_t y, int32_t anchorX, int32_t anchorY) {
  if ((shift & ui::ssShift) == 0 || (shift & ui::ssLeft) == 0) return;
  ui::Point p = window.ClientToScreen({x, y});
  window.SetLeft(Wrap(int64_t(p.x) - anchorX));
  window.SetTop(Wrap(int64_t(p.y) - anchorY));
}

int32_t FleeAxis(int32_t pos, int32_t size, int32_t p, int32_t screen) {
  int32_t half = size / 2;
  if (p < half) {
    if (int64_t(pos) + size < screen) return Wrap(int64_t(pos) + half - p);
    return Wrap(int64_t(pos) - size);
  }
  if (int64_t(pos) - p / 2 > -int64_t(half)) return Wrap(int64_t(pos) - p / 2);
  return half;
}

void FleeFrom(ui::Form& window, int32_t x, int32_t y) {
  ui::Size screen = ui::desktop::ScreenSize();
  window.SetLeft(FleeAxis(window.Left(), window.Width(), x, screen.width));
  window.SetTop(FleeAxis(window.Top(), window.Height(), y, screen.height));
}

}  // namespace zorplin
