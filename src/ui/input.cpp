#include "ui/input.h"

#include <algorithm>
#include <vector>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/timer.h"

namespace ui {

// The form's input bookkeeping, which only the entry points below touch.
class InputRouting {
 public:
  static Control*& Capture(Form& f) { return f.capture_; }
  static MouseButton& CaptureButton(Form& f) { return f.captureButton_; }
  static Control*& Hover(Form& f) { return f.hover_; }
  static uint32_t& Running(Form& f) { return f.handlersRunning_; }
  static void Done(Form& f) { f.HandlersDone(); }
  static bool GeometryPending(const Form& f) { return (f.dirty_ & kDirtyGeometry) != 0; }
  // The window system's own placement: nothing to send back to it.
  static void Place(Form& f, Point p) {
    f.left_ = p.x;
    f.top_ = p.y;
  }
};

namespace input {

namespace {

// While a modal form runs, the program's other windows take no input.
bool ModalAllows(const Form& f) {
  const Form* modal = App().ModalForm();
  return modal == nullptr || modal == &f;
}

bool Accepts(const Form& f) { return !f.Released() && !f.Destroying() && f.Visible() && ModalAllows(f); }

bool AcceptsControl(const Control& c) { return Accepts(c.ParentForm()) && c.Enabled() && c.Showing(); }

Point Local(const Control& c, Point client) {
  Point o = c.ClientOrigin();
  return {client.x - o.x, client.y - o.y};
}

// Moves the pointer's control to the one at client point c, with the leave
// and enter handling a native control gets.
void Hover(Form& f, Control* now) {
  if (InputRouting::Hover(f) == now) return;
  Control* was = InputRouting::Hover(f);
  InputRouting::Hover(f) = now;
  if (was != nullptr) was->MouseLeave();
  if (now != nullptr) now->MouseEnter();
}

Control* Enabled(Control* c) { return c != nullptr && c->Enabled() ? c : nullptr; }

// Marks the form's handlers as running for as long as the input is handled.
class Dispatching {
 public:
  explicit Dispatching(Form& f) : f_(f) { ++InputRouting::Running(f_); }
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;
  ~Dispatching() { InputRouting::Done(f_); }

 private:
  Form& f_;
};

}  // namespace

void MouseDown(Form& f, MouseButton b, ShiftState s, Point screen) {
  if (!Accepts(f)) return;
  Dispatching dispatching(f);
  App().NoteFocus(&f);
  Application& app = App();
  Point c = f.ScreenToClient(screen);
  Control* target = Enabled(f.ControlAt(c));
  InputRouting::Capture(f) = target;
  InputRouting::CaptureButton(f) = b;
  app.Guard([&] {
    Hover(f, target);
    if (target != nullptr) {
      if (target->tabStop && target->CanFocus()) f.SetActiveControl(target);
      Point l = Local(*target, c);
      target->MouseDown(b, s, l.x, l.y);
    } else if (f.OnMouseDown) {
      f.OnMouseDown(&f, b, s, c.x, c.y);
    }
  });
  app.FlushDirty();
}

void MouseMove(Form& f, ShiftState s, Point screen) {
  if (!Accepts(f)) return;
  Dispatching dispatching(f);
  Application& app = App();
  Point c = f.ScreenToClient(screen);
  Control* at = f.ControlAt(c);
  app.Guard([&] { Hover(f, Enabled(at)); });
  Control* target = InputRouting::Capture(f) != nullptr ? InputRouting::Capture(f) : at;
  if (target != nullptr && target->OnMouseMove) {
    Point l = Local(*target, c);
    app.Guard([&] { target->OnMouseMove(target, s, l.x, l.y); });
  }
  app.FlushDirty();
}

void MouseUp(Form& f, MouseButton b, ShiftState s, Point screen, std::optional<Size> window) {
  if (!Accepts(f)) return;
  Dispatching dispatching(f);
  Application& app = App();
  Point c = f.ScreenToClient(screen);
  Control* pressed = InputRouting::Capture(f);
  Control* at = f.ControlAt(c);
  Control* target = pressed != nullptr ? pressed : at;
  InputRouting::Capture(f) = nullptr;
  app.Guard([&] {
    Control* under = Enabled(at);
    Hover(f, under);
    // The click comes before the release reaches the control.
    if (b == MouseButton::Left && pressed != nullptr && pressed == under) pressed->UserClick();
  });
  app.Guard([&] {
    if (target != nullptr && !target->Destroying()) {
      Point l = Local(*target, c);
      target->MouseUp(b, s, l.x, l.y);
    } else if (target == nullptr && f.OnMouseUp) {
      f.OnMouseUp(&f, b, s, c.x, c.y);
    }
  });
  // The context menu follows the right button's release over the client area.
  const int32_t frame = f.FrameWidth();
  const bool overClient =
      window ? c.x >= 0 && c.y >= 0 && c.x < window->width - 2 * frame && c.y < window->height - 2 * frame
             : f.ClientContains(c);
  if (b == MouseButton::Right && overClient && f.popupMenu != nullptr && Accepts(f)) {
    app.Guard([&] { f.popupMenu->Popup(screen.x, screen.y); });
  }
  app.FlushDirty();
}

void CaptureLost(Form& f) {
  Control* pressed = InputRouting::Capture(f);
  if (pressed == nullptr) return;
  InputRouting::Capture(f) = nullptr;
  if (f.Released() || f.Destroying() || pressed->Destroying()) return;
  Dispatching dispatching(f);
  Application& app = App();
  // Ends as a release away from every control ends: no click.
  app.Guard([&] { pressed->MouseUp(InputRouting::CaptureButton(f), 0, -1, -1); });
  app.FlushDirty();
}

namespace {

Button* FindButton(Form& f, bool Button::*which) {
  for (Control* c : f.Controls()) {
    auto* b = dynamic_cast<Button*>(c);
    if (b != nullptr && b->*which && b->Enabled() && b->Showing()) return b;
  }
  return nullptr;
}

// A context of the form's help file, else of the application's.
void AskHelp(Form& f, uint32_t context) {
  if (!f.helpFile.empty())
    desktop::WinHelp(f.Handle(), f.helpFile, desktop::HELP_CONTEXT, context);
  else
    desktop::WinHelp(0, App().helpFile, desktop::HELP_CONTEXT, context);
}

// F1: the first non-zero help context from the focused control up to the
// form, asked for with the form's help file, else the application's.
void RequestHelp(Form& f) {
  int32_t context = 0;
  for (Control* c = f.ActiveControl(); c != nullptr && context == 0; c = c->container) context = c->helpContext;
  if (context == 0) context = f.helpContext;
  if (context != 0) AskHelp(f, static_cast<uint32_t>(context));
}

void MoveFocus(Form& f, bool back) {
  std::vector<Control*> seq = f.TabSequence();
  if (seq.empty()) return;
  auto it = std::find(seq.begin(), seq.end(), f.ActiveControl());
  size_t i = it == seq.end() ? (back ? seq.size() - 1 : 0)
             : back          ? (size_t(it - seq.begin()) + seq.size() - 1) % seq.size()
                             : (size_t(it - seq.begin()) + 1) % seq.size();
  f.SetActiveControl(seq[i]);
}

// Arrow keys move the selection through a group of radio buttons.
void MoveInGroup(Form& f, RadioButton& r, bool back) {
  std::vector<RadioButton*> group;
  for (Control* c : f.Controls()) {
    auto* other = dynamic_cast<RadioButton*>(c);
    if (other != nullptr && other->container == r.container && other->Enabled() && other->Showing())
      group.push_back(other);
  }
  std::stable_sort(group.begin(), group.end(),
                   [](RadioButton* a, RadioButton* b) { return a->tabOrder < b->tabOrder; });
  auto it = std::find(group.begin(), group.end(), &r);
  if (it == group.end()) return;
  size_t i = size_t(it - group.begin());
  RadioButton* next = group[(i + (back ? group.size() - 1 : 1)) % group.size()];
  f.SetActiveControl(next);
  next->SetChecked(true);
}

// What a dialog does with a key that no handler took.
void DialogKey(Form& f, uint16_t key, ShiftState s) {
  Control* active = f.ActiveControl();
  switch (key) {
    case VK_F1: RequestHelp(f); return;
    case VK_TAB: MoveFocus(f, (s & ssShift) != 0); return;
    case VK_RETURN: {
      auto* memo = dynamic_cast<Memo*>(active);
      if (memo != nullptr && memo->wantReturns) return;
      // A number field that shows something other than its value first shows
      // the value; the next Enter takes it.
      if (auto* e = dynamic_cast<Edit*>(active); e != nullptr && e->upDown != nullptr && e->upDown->ShowPosition())
        return;
      if (auto* b = dynamic_cast<Button*>(active); b != nullptr && b->CanFocus()) {
        b->UserClick();
      } else if (Button* d = FindButton(f, &Button::isDefault)) {
        d->UserClick();
      }
      return;
    }
    case VK_ESCAPE:
      if (Button* c = FindButton(f, &Button::isCancel)) c->UserClick();
      return;
    case VK_SPACE:
      if (active != nullptr && (dynamic_cast<Button*>(active) || dynamic_cast<CheckBox*>(active))) active->UserClick();
      return;
    case VK_UP:
    case VK_LEFT:
    case VK_DOWN:
    case VK_RIGHT:
      if (auto* r = dynamic_cast<RadioButton*>(active)) MoveInGroup(f, *r, key == VK_UP || key == VK_LEFT);
      // Up and down in a number field step its up-down, from what the field shows.
      if (auto* e = dynamic_cast<Edit*>(active);
          e != nullptr && e->upDown != nullptr && e->upDown->Enabled() && (key == VK_UP || key == VK_DOWN)) {
        e->upDown->FieldChanged(e->Text());
        e->upDown->Step(key == VK_UP ? 1 : -1);
      }
      return;
    default: return;
  }
}

}  // namespace

void KeyDown(Form& f, uint16_t vk, ShiftState s) {
  if (!Accepts(f)) return;
  Dispatching dispatching(f);
  // Keys and presses reach the window that has the focus.
  App().NoteFocus(&f);
  Application& app = App();
  app.Guard([&] {
    uint16_t key = vk;
    if (f.keyPreview && f.OnKeyDown) f.OnKeyDown(&f, key, s);
    if (key != 0 && !f.Released()) DialogKey(f, key, s);
  });
  app.FlushDirty();
}

void ControlClick(Control& c) {
  if (!AcceptsControl(c)) return;
  Form& f = c.ParentForm();
  Dispatching dispatching(f);
  Application& app = App();
  app.Guard([&] {
    if (c.CanFocus()) f.SetActiveControl(&c);
    c.UserClick();
    // A radio button becomes a tab stop by being selected.
    if (!c.Destroying() && c.CanFocus()) f.SetActiveControl(&c);
  });
  app.FlushDirty();
}

void ControlText(Control& c, const std::string& text) {
  auto* e = dynamic_cast<Edit*>(&c);
  if (e == nullptr || !AcceptsControl(c)) return;
  Form& f = c.ParentForm();
  Dispatching dispatching(f);
  Application& app = App();
  app.Guard([&] {
    e->SetText(text);
    e->selStart = text.size();
    e->selLength = 0;
    if (e->upDown != nullptr) e->upDown->FieldChanged(text);
  });
  app.FlushDirty();
}

void ControlStep(Control& c, int direction) {
  auto* u = dynamic_cast<UpDown*>(&c);
  if (u == nullptr || !AcceptsControl(c)) return;
  Dispatching dispatching(c.ParentForm());
  App().Guard([&] {
    // The arrows start from what the field shows, as the native control does.
    if (u->Associated() != nullptr) u->FieldChanged(u->Associated()->Text());
    u->Step(direction);
  });
  App().FlushDirty();
}

void ControlFocus(Control& c) {
  if (!AcceptsControl(c) || !c.CanFocus()) return;
  c.ParentForm().SetActiveControl(&c);
  App().FlushDirty();
}

void CloseRequest(Form& f) {
  if (f.Released() || f.Destroying() || !ModalAllows(f)) return;
  Dispatching dispatching(f);
  Application& app = App();
  app.Guard([&] { f.Close(); });
  app.FlushDirty();
}

void EndSession() {
  Application& app = App();
  // Closing the main form ends the application; a modal form's loop ends
  // with it. Should nothing end it, the loop still stops.
  if (Form* main = app.MainForm(); main != nullptr && !main->Released() && !main->Destroying())
    app.Guard([&] { main->Close(); });
  app.Terminate();
  app.FlushDirty();
}

void NativeSideGone() {
  EndSession();
  Application& app = App();
  app.RunPosted();
  app.DestroyForms();
}

void WindowMessage(Form& f, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (f.Released() || f.Destroying()) return;
  Dispatching dispatching(f);
  Application& app = App();
  Message m{msg, wParam, lParam, 0};
  app.Guard([&] { f.Dispatch(m); });
  app.FlushDirty();
}

void MenuHelp() {
  Form* f = App().LastFocused();
  if (f == nullptr) return;
  // No menu item has a help context of its own, so the request is for 0.
  App().Guard([&] { AskHelp(*f, 0); });
}

void MenuChoice(int itemIndex) {
  PopupMenu* menu = PopupMenu::ShownByHost();
  if (menu == nullptr || menu->Destroying()) return;
  App().Guard([&] { menu->Choose(itemIndex); });
}

void WindowMoved(Form& f, Point topLeft) {
  // A move the program asked for and has not yet sent wins over the report.
  if (f.Released() || f.Destroying() || InputRouting::GeometryPending(f)) return;
  InputRouting::Place(f, topLeft);
}

void TimerTick(Timer& t) {
  Application& app = App();
  app.Guard([&] { t.Tick(); });
  app.FlushDirty();
}

}  // namespace input
}  // namespace ui
