#include "ui/controls.h"

#include <algorithm>
#include <charconv>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/exception.h"

namespace ui {

void Label::AdjustSize() {
  if (!autoSize) return;
  Backend& b = App().Platform();
  int32_t w = 0, h = 0;
  std::string_view text = Caption();
  size_t from = 0;
  while (true) {
    size_t nl = text.find('\n', from);
    TextExtent e = b.MeasureText(GetFont(), std::string(text.substr(from, nl - from)));
    w = std::max(w, e.width);
    h += e.height;
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  width = w;
  height = h;
}

void Label::CaptionChanged() { AdjustSize(); }

Button::Button(Component* owner, Form& parent) : Control(owner, parent) { tabStop = true; }

void Button::Click() {
  // The result is set first, so the loop ends after the handler whatever the
  // handler does, as the native button does.
  if (modalResult != mrNone) ParentForm().modalResult = modalResult;
  Control::Click();
}

Edit::Edit(Component* owner, Form& parent) : Control(owner, parent) { tabStop = true; }

void Edit::SelectAll() {
  selStart = 0;
  selLength = Text().size();
}

void Edit::CaptionChanged() {
  selStart = std::min(selStart, Text().size());
  selLength = std::min(selLength, Text().size() - selStart);
}

CheckBox::CheckBox(Component* owner, Form& parent) : Control(owner, parent) { tabStop = true; }

void CheckBox::SetChecked(bool c) {
  if (checked_ == c) return;
  checked_ = c;
  Changed();
  Click();
}

RadioButton::RadioButton(Component* owner, Form& parent) : Control(owner, parent) {}

void RadioButton::SetChecked(bool c) {
  if (checked_ == c) return;
  checked_ = c;
  // Tab stops at the selected button of a group only; the arrows move within it.
  tabStop = c;
  Changed();
  if (!c) return;
  for (Control* other : ParentForm().Controls()) {
    auto* r = dynamic_cast<RadioButton*>(other);
    if (r != nullptr && r != this && r->container == container) r->SetChecked(false);
  }
  Click();
}

void UpDown::SetPosition(int32_t p) {
  p = std::clamp(p, min, max);
  position_ = p;
  if (associate_ != nullptr) associate_->SetText(std::to_string(p));
  Changed();
}

void UpDown::Associate(Edit* e) {
  if (associate_ != nullptr) associate_->upDown = nullptr;
  associate_ = e;
  if (e != nullptr) {
    e->upDown = this;
    e->SetText(std::to_string(position_));
  }
}

void UpDown::Step(int direction) {
  int64_t p = int64_t(position_) + int64_t(direction) * increment;
  SetPosition(static_cast<int32_t>(std::clamp<int64_t>(p, min, max)));
}

bool UpDown::ShowPosition() {
  if (associate_ == nullptr) return false;
  std::string shown = std::to_string(position_);
  if (associate_->Text() == shown) return false;
  associate_->SetText(std::move(shown));
  return true;
}

void UpDown::FieldChanged(const std::string& text) {
  int64_t v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && *first == ' ') ++first;
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || first == last) return;
  position_ = static_cast<int32_t>(std::clamp<int64_t>(v, min, max));
}

bool FontDialog::Execute() {
  Font chosen = font;
  if (!App().Platform().ChooseFont(chosen)) return false;
  font = chosen;
  return true;
}

bool ColorDialog::Execute() {
  Color chosen = color;
  if (!App().Platform().ChooseColor(chosen)) return false;
  color = chosen;
  return true;
}

int32_t ScaleDesigned(int32_t v, int pixelsPerInch) {
  if (pixelsPerInch == kDesignPixelsPerInch) return v;
  int64_t p = int64_t(v) * pixelsPerInch;
  int64_t half = kDesignPixelsPerInch / 2;
  return static_cast<int32_t>(p >= 0 ? (p + half) / kDesignPixelsPerInch : -((-p + half) / kDesignPixelsPerInch));
}

void DescribeDialog(Form& form, std::string_view caption, int32_t clientWidth, int32_t clientHeight) {
  int ppi = App().Platform().PixelsPerInch();
  form.SetCaption(std::string(caption));
  form.borderStyle = BorderStyle::Dialog;
  form.positionMode = FormPosition::ScreenCenter;
  form.frameLine = false;
  form.SetWidth(ScaleDesigned(clientWidth, ppi));
  form.SetHeight(ScaleDesigned(clientHeight, ppi));
}

namespace {

Control* Make(const ControlDesc& d, Form& form, ControlFactory custom) {
  switch (d.kind) {
    case ControlKind::Label: return new Label(&form, form);
    case ControlKind::Button: return new Button(&form, form);
    case ControlKind::Edit: return new Edit(&form, form);
    case ControlKind::Memo: return new Memo(&form, form);
    case ControlKind::CheckBox: return new CheckBox(&form, form);
    case ControlKind::RadioButton: return new RadioButton(&form, form);
    case ControlKind::UpDown: return new UpDown(&form, form);
    case ControlKind::GroupBox: return new GroupBox(&form, form);
    case ControlKind::Bevel: return new BevelFrame(&form, form);
    case ControlKind::Panel: {
      auto* p = new Panel(&form, form);
      p->holdsControls = true;
      return p;
    }
    case ControlKind::Custom:
      if (custom != nullptr) return custom(d, form);
      break;
  }
  throw Exception("unknown control kind for " + std::string(d.name));
}

}  // namespace

void BuildControls(Form& form, std::span<const ControlDesc> table, ControlFactory custom) {
  int ppi = App().Platform().PixelsPerInch();
  for (const ControlDesc& d : table) {
    Control* c = Make(d, form, custom);
    c->SetName(std::string(d.name));
    if (!d.container.empty()) {
      c->container = form.FindControl(d.container);
      if (c->container == nullptr) throw Exception("no container " + std::string(d.container));
    }
    c->left = ScaleDesigned(d.left, ppi);
    c->top = ScaleDesigned(d.top, ppi);
    c->width = ScaleDesigned(d.width, ppi);
    c->height = ScaleDesigned(d.height, ppi);
    if (d.tab >= 0)
      c->tabOrder = d.tab;
    else
      c->tabStop = false;
    c->SetCaption(std::string(d.text));
  }
  for (const ControlDesc& d : table) {
    if (d.focusControl.empty()) continue;
    auto* label = dynamic_cast<Label*>(form.FindControl(d.name));
    Control* target = form.FindControl(d.focusControl);
    if (label == nullptr || target == nullptr)
      throw Exception("no label " + std::string(d.name) + " for " + std::string(d.focusControl));
    label->focusControl = target;
  }
}

}  // namespace ui
