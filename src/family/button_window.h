#pragma once
// What the parent and the clone windows share: their form description and
// the steps of dragging and fleeing.
#include <cstddef>
#include <string_view>

#include "resources/forms.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/menu.h"

namespace zorplin {

// Borderless window with a one-pixel frame line and key preview; the font and
// colour stay those every form starts with.
void DescribeButtonWindow(ui::Form& form, std::string_view caption);

// The face: a raised panel with a 2-pixel bevel filling the client area.
ui::Panel* MakeFace(ui::Form& form);

// The face and the context menu of a button window. The face's mouse events
// go to the window's handlers, and so do presses on the frame line.
template <class F>
void MakeFaceAndMenu(F& form) {
  form.Button = MakeFace(form);
  form.Button->OnMouseDown = [&form](auto* s, auto b, auto sh, auto x, auto y) {
    form.ButtonMouseDown(s, b, sh, x, y);
  };
  form.Button->OnMouseMove = [&form](auto* s, auto sh, auto x, auto y) { form.ButtonMouseMove(s, sh, x, y); };
  form.Button->OnMouseUp = [&form](auto* s, auto b, auto sh, auto x, auto y) { form.ButtonMouseUp(s, b, sh, x, y); };
  form.OnMouseDown = form.Button->OnMouseDown;
  form.OnMouseUp = form.Button->OnMouseUp;
  form.PopupMenu = new ui::PopupMenu(&form);
  form.PopupMenu->SetName("PopupMenu");
  form.popupMenu = form.PopupMenu;
}

// One item of a form's menu: its component name, caption and visibility, the
// form's field for it and the handler of its click (none for a separator).
template <class F>
struct MenuItemDesc {
  std::string_view name;
  std::string_view caption;
  bool visible;
  ui::MenuItem* F::*item;
  void (F::*click)(ui::Component*);
};

template <class F, size_t N>
void BuildMenu(F& form, ui::PopupMenu& menu, const MenuItemDesc<F> (&items)[N]) {
  menu.items.reserve(menu.items.size() + N);
  for (const MenuItemDesc<F>& d : items) {
    ui::MenuItem* item = menu.Add(&form, std::string(d.caption));
    item->SetName(std::string(d.name));
    item->visible = d.visible;
    form.*(d.item) = item;
    if (d.click != nullptr) {
      // Two words of capture stay inside the function object: no allocation.
      const auto* desc = &d;
      item->OnClick = [&form, desc](ui::Component* s) { (form.*(desc->click))(s); };
    }
  }
}

// Shift and the left button held: the window's top-left goes to the pointer
// less the press point.
void DragWindow(ui::Form& window, ui::ShiftState shift, int32_t x, int32_t y, int32_t anchorX, int32_t anchorY);

// Jumps away from a pointer at client point (x, y), both axes, against the
// screen size.
void FleeFrom(ui::Form& window, int32_t x, int32_t y);

// New position along one axis for a window at pos with the given size and
// the pointer at p inside it, on a screen of the given extent.
int32_t FleeAxis(int32_t pos, int32_t size, int32_t p, int32_t screen);

}  // namespace zorplin
