#include "ui/input.h"

#include "ui/application.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/timer.h"

namespace ui::input {

namespace {

bool Accepts(const Form& f) { return !f.Released() && !f.Destroying() && f.enabled && f.Visible(); }

Control* Target(Form& f, Point client) { return f.capture != nullptr ? f.capture : f.ControlAt(client); }

// Marks the form's handlers as running for as long as the input is handled.
class Dispatching {
 public:
  explicit Dispatching(Form& f) : f_(f) { ++f_.handlersRunning; }
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;
  ~Dispatching() { f_.HandlersDone(); }

 private:
  Form& f_;
};

}  // namespace

void MouseDown(Form& f, MouseButton b, ShiftState s, Point screen) {
  if (!Accepts(f)) return;
  Dispatching dispatching(f);
  Application& app = App();
  Point c = f.ScreenToClient(screen);
  Control* target = f.ControlAt(c);
  f.capture = target;
  app.Guard([&] {
    if (target != nullptr) {
      if (target->OnMouseDown) target->OnMouseDown(target, b, s, c.x - target->left, c.y - target->top);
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
  Control* target = Target(f, c);
  if (target == nullptr || !target->OnMouseMove) return;
  app.Guard([&] { target->OnMouseMove(target, s, c.x - target->left, c.y - target->top); });
  app.FlushDirty();
}

void MouseUp(Form& f, MouseButton b, ShiftState s, Point screen) {
  if (!Accepts(f)) return;
  Dispatching dispatching(f);
  Application& app = App();
  Point c = f.ScreenToClient(screen);
  Control* target = Target(f, c);
  f.capture = nullptr;
  app.Guard([&] {
    if (target != nullptr) {
      if (target->OnMouseUp) target->OnMouseUp(target, b, s, c.x - target->left, c.y - target->top);
    } else if (f.OnMouseUp) {
      f.OnMouseUp(&f, b, s, c.x, c.y);
    }
  });
  // The context menu follows the right button's release over the client area.
  bool over = c.x >= 0 && c.y >= 0 && c.x < f.ClientWidth() && c.y < f.ClientHeight();
  if (b == MouseButton::Right && over && f.popupMenu != nullptr && Accepts(f)) {
    app.Guard([&] { f.popupMenu->Popup(screen.x, screen.y); });
  }
  app.FlushDirty();
}

void KeyDown(Form& f, uint16_t vk, ShiftState s) {
  if (!Accepts(f)) return;
  Dispatching dispatching(f);
  Application& app = App();
  app.Guard([&] {
    uint16_t key = vk;
    if (f.keyPreview && f.OnKeyDown) f.OnKeyDown(&f, key, s);
  });
  app.FlushDirty();
}

void CloseRequest(Form& f) {
  if (f.Released() || f.Destroying()) return;
  Dispatching dispatching(f);
  Application& app = App();
  app.Guard([&] { f.Close(); });
  app.FlushDirty();
}

void TimerTick(Timer& t) {
  Application& app = App();
  app.Guard([&] { t.Tick(); });
  app.FlushDirty();
}

}  // namespace ui::input
