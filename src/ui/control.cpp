#include "ui/control.h"

#include <utility>

#include "ui/form.h"

namespace ui {

Control::Control(Component* owner, Form& parent) : Component(owner), parent_(parent) { parent_.AddControl(this); }

Control::~Control() { parent_.RemoveControl(this); }

void Control::SetCaption(std::string text) {
  if (caption_ == text) return;
  caption_ = std::move(text);
  CaptionChanged();
  Changed();
}

void Control::Changed() { parent_.Changed(kDirtyLook); }

void Control::Invalidate() {
  ++invalidations;
  Changed();
}

Point Control::ClientOrigin() const {
  if (align == Align::Client && container == nullptr) return {0, 0};
  Point base = container != nullptr ? container->ClientOrigin() : Point{};
  if (align == Align::Client) return base;
  return {base.x + left, base.y + top};
}

Rect Control::ClientBounds() const {
  Point o = ClientOrigin();
  if (align == Align::Client) {
    int32_t w = container != nullptr ? container->width : parent_.ClientWidth();
    int32_t h = container != nullptr ? container->height : parent_.ClientHeight();
    return {o.x, o.y, o.x + w, o.y + h};
  }
  return {o.x, o.y, o.x + width, o.y + height};
}

bool Control::Enabled() const { return enabled_ && (container == nullptr || container->Enabled()); }

void Control::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  Changed();
}

bool Control::Showing() const { return visible_ && (container == nullptr || container->Showing()); }

void Control::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  Changed();
}

Color Control::GetColor() const {
  if (!parentColor) return color_;
  return container != nullptr ? container->GetColor() : parent_.GetColor();
}

void Control::SetColor(Color c) {
  if (!parentColor && color_ == c) return;
  parentColor = false;
  color_ = c;
  Changed();
}

const Font& Control::GetFont() const {
  if (!parentFont) return font_;
  return container != nullptr ? container->GetFont() : parent_.GetFont();
}

void Control::SetFont(const Font& f) {
  if (!parentFont && font_ == f) return;
  parentFont = false;
  font_ = f;
  Changed();
}

void Control::SetFontColor(Color c) {
  Font f = GetFont();
  f.color = c;
  SetFont(f);
}

void Control::MouseDown(MouseButton b, ShiftState s, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}

void Control::MouseUp(MouseButton b, ShiftState s, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}

void Control::Click() {
  if (OnClick) OnClick(this);
}

Panel::Panel(Component* owner, Form& parent) : Control(owner, parent) {}

void Panel::SetBevelOuter(Bevel b) {
  if (bevelOuter_ == b) return;
  bevelOuter_ = b;
  Changed();
}

}  // namespace ui
