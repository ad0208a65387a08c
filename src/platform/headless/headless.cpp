#include "platform/headless/headless.h"

#include <algorithm>
#include <stdexcept>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/exception.h"
#include "ui/input.h"
#include "ui/timer.h"

namespace platform::headless {

std::vector<std::string> MenuRecord::Captions() const {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.caption);
  return out;
}

const MenuEntry* MenuRecord::Find(const std::string& caption) const {
  for (const auto& e : entries) {
    if (e.caption == caption) return &e;
  }
  return nullptr;
}

Desktop::Desktop(ui::System& system) : Backend(system) {}
Desktop::~Desktop() = default;

void Desktop::SetTime(int h, int m, int s, int ms) { nowMs_ = ((int64_t(h) * 60 + m) * 60 + s) * 1000 + ms; }

TimeOfDay Desktop::LocalTime() {
  int64_t t = nowMs_ % (int64_t{24} * 3600 * 1000);
  TimeOfDay d;
  d.millisecond = static_cast<int>(t % 1000);
  d.second = static_cast<int>(t / 1000 % 60);
  d.minute = static_cast<int>(t / 60000 % 60);
  d.hour = static_cast<int>(t / 3600000);
  return d;
}

bool Desktop::AsyncKeyDown(uint16_t vk) {
  if (vk != VK_SHIFT) return false;
  bool r = shiftDown || shiftLatched_;
  shiftLatched_ = false;
  return r;
}

void Desktop::SetForeground(Form* f) {
  if (f == nullptr) {
    applicationForeground = true;
    return;
  }
  foreground = f;
  applicationForeground = false;
}

TextExtent Desktop::MeasureText(const Font& font, const std::string& text) {
  // A fixed face: ASCII half as wide as the character height, the rest square.
  int32_t h = font.PixelHeight(ppi);
  int64_t w = 0;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    w += c < 0x80 ? h / 2 : h;
    i += len;
  }
  if (w > INT32_MAX) w = INT32_MAX;
  return {static_cast<int32_t>(w), h};
}

void Desktop::Snapshot(WindowRecord& r, Form& f) {
  r.left = f.Left();
  r.top = f.Top();
  r.width = f.Width();
  r.height = f.Height();
  r.shown = f.Visible();
  r.caption = f.Caption();
  r.color = f.GetColor();
  r.fontColor = f.GetFont().color;
  r.panels.clear();
  for (Control* c : f.Controls()) {
    if (auto* p = dynamic_cast<Panel*>(c)) r.panels.push_back({p, p->Caption(), p->BevelOuter()});
  }
}

NativeHandle Desktop::CreateNativeWindow(Form& f) {
  NativeHandle h = nextHandle_++;
  WindowRecord& r = windows_[h];
  r.form = &f;
  r.z = nextZ_++;
  r.shownWhenMade = shownCount_;
  Snapshot(r, f);
  r.shown = false;
  ++created;
  return h;
}

void Desktop::DestroyNativeWindow(Form& f, NativeHandle h) {
  if (auto it = windows_.find(h); it != windows_.end() && it->second.shown) --shownCount_;
  windows_.erase(h);
  if (foreground == &f) foreground = nullptr;
  if (modal == &f) modal = nullptr;
  ++destroyed;
}

void Desktop::UpdateNativeWindow(Form& f, uint8_t flags) {
  auto it = windows_.find(f.Handle());
  if (it == windows_.end()) return;
  bool wasShown = it->second.shown;
  Snapshot(it->second, f);
  if (it->second.shown && !wasShown) ++shownCount_;
  if (!it->second.shown && wasShown) --shownCount_;
  ++it->second.updates;
  if ((flags & kDirtyVisible) && f.Visible() && !wasShown) it->second.z = nextZ_++;
}

void Desktop::Raise(Form& f) {
  auto it = windows_.find(f.Handle());
  if (it != windows_.end()) it->second.z = nextZ_++;
}

const WindowRecord* Desktop::Window(const Form& f) const {
  for (const auto& [h, r] : windows_) {
    if (r.form == &f) return &r;
  }
  return nullptr;
}

std::vector<const WindowRecord*> Desktop::ShownWindows(const std::string& caption) const {
  std::vector<const WindowRecord*> out;
  for (const auto& [h, r] : windows_) {
    if (r.shown && r.caption == caption) out.push_back(&r);
  }
  return out;
}

bool Desktop::WaitAndDispatch() {
  if (steps.empty()) return false;
  auto step = std::move(steps.front());
  steps.pop_front();
  step();
  return true;
}

void Desktop::StartTimer(Timer& t, uint32_t ms) { timers_[&t] = {ms, nowMs_ + ms, timerOrder_++}; }

void Desktop::StopTimer(Timer& t) { timers_.erase(&t); }

void Desktop::Advance(uint32_t ms) {
  int64_t end = nowMs_ + ms;
  while (true) {
    Timer* next = nullptr;
    TimerState* st = nullptr;
    for (auto& [t, s] : timers_) {
      if (s.due > end) continue;
      if (st == nullptr || s.due < st->due || (s.due == st->due && s.order < st->order)) {
        next = t;
        st = &s;
      }
    }
    if (next == nullptr) break;
    nowMs_ = st->due;
    st->due += st->interval;
    st->order = timerOrder_++;
    input::TimerTick(*next);
    Pump();
  }
  nowMs_ = end;
}

void Desktop::Pump() {
  Application& app = App();
  for (int guard = 0; app.HasPosted() && guard < 1000000; ++guard) app.RunPosted();
  app.FlushDirty();
}

int Desktop::TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) {
  MenuRecord rec{entries, at, -1};
  if (menusShownByHost) {
    menus.push_back(rec);
    return kMenuShownByHost;
  }
  if (!menuScript.empty()) {
    Choice c = std::move(menuScript.front());
    menuScript.pop_front();
    // The menu's own loop keeps timers running while it is open.
    if (c.waitMs != 0) Advance(c.waitMs);
    if (c.help) input::MenuHelp();
    if (const MenuEntry* e = rec.Find(c.caption)) rec.chosen = e->itemIndex;
  }
  menus.push_back(rec);
  return rec.chosen;
}

void Desktop::MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
  boxes.push_back({caption, text, icon});
  if (whileBoxOpen) whileBoxOpen();
}

bool Desktop::ChooseFont(Font& font) {
  fontDialogs.push_back(font);
  if (fontAnswers.empty()) return false;
  std::optional<Font> a = std::move(fontAnswers.front());
  fontAnswers.pop_front();
  if (!a) return false;
  font = *a;
  return true;
}

bool Desktop::ChooseColor(Color& color) {
  colorDialogs.push_back(color);
  if (colorAnswers.empty()) return false;
  std::optional<Color> a = colorAnswers.front();
  colorAnswers.pop_front();
  if (!a) return false;
  color = *a;
  return true;
}

bool Desktop::WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) {
  auto it = windows_.find(window);
  helps.push_back({window, it != windows_.end() ? it->second.form : nullptr, file, command, data});
  return true;
}

void Desktop::ShellExecute(const std::string& verb, const std::string& file, const std::string& params,
                           const std::string& dir, int show) {
  shells.push_back({verb, file, params, dir, show});
}

Form& Desktop::Dialog() const {
  if (modal == nullptr) throw Exception("no modal dialog is open");
  return *modal;
}

Control& Desktop::Find(const std::string& name) const {
  Control* c = Dialog().FindControl(name);
  if (c == nullptr) throw Exception("the dialog has no control " + name);
  return *c;
}

void Desktop::ClickControl(const std::string& name) { input::ControlClick(Find(name)); }

void Desktop::Focus(const std::string& name) { input::ControlFocus(Find(name)); }

void Desktop::TypeInto(const std::string& name, const std::string& text) {
  Control& c = Find(name);
  auto* e = dynamic_cast<Edit*>(&c);
  if (e == nullptr) throw Exception(name + " is not a text field");
  input::ControlFocus(c);
  std::string t = e->Text();
  size_t start = std::min(e->selStart, t.size());
  t.replace(start, std::min(e->selLength, t.size() - start), text);
  input::ControlText(c, t);
}

void Desktop::SetField(const std::string& name, const std::string& text) {
  Control& c = Find(name);
  input::ControlFocus(c);
  input::ControlText(c, text);
}

void Desktop::StepUpDown(const std::string& name, int direction) { input::ControlStep(Find(name), direction); }

void Desktop::PressKey(uint16_t vk, ShiftState s) { Key(Dialog(), vk, s); }

void Desktop::CloseDialog() { RequestClose(Dialog()); }

bool Desktop::NotifyIcon(uint32_t message, const NotifyIconData& data) {
  notifyIcons.push_back({message, data, notifyIconAnswer});
  if (onNotifyIcon) onNotifyIcon(notifyIcons.back());
  return notifyIconAnswer;
}

void Desktop::TrayEvent(intptr_t lParam) {
  // The icon shown now is the newest add that no delete of the same window
  // and id has followed, and whose add the shell accepted.
  const NotifyIconData* icon = nullptr;
  for (const NotifyIconRecord& r : notifyIcons) {
    if (r.message == NIM_ADD && r.answer) {
      icon = &r.data;
    } else if (r.message == NIM_DELETE && icon != nullptr && icon->hWnd == r.data.hWnd && icon->uID == r.data.uID) {
      icon = nullptr;
    }
  }
  if (icon == nullptr) throw std::logic_error("no notification-area icon is shown");
  auto it = windows_.find(icon->hWnd);
  if (it == windows_.end()) throw std::logic_error("the notification-area icon's window is gone");
  input::WindowMessage(*it->second.form, icon->uCallbackMessage, icon->uID, lParam);
}

void Desktop::Press(Form& f, MouseButton b, ShiftState s, Point client) {
  ShiftState held = s | (b == MouseButton::Left ? ssLeft : b == MouseButton::Right ? ssRight : ssMiddle);
  if (s & ssShift) shiftLatched_ = true;
  Point p = f.ClientToScreen(client);
  cursor = p;
  input::MouseDown(f, b, held, p);
}

void Desktop::Release(Form& f, MouseButton b, ShiftState s, Point client) {
  Point p = f.ClientToScreen(client);
  cursor = p;
  input::MouseUp(f, b, s, p);
}

void Desktop::Click(Form& f, MouseButton b, ShiftState s, Point client) {
  Press(f, b, s, client);
  Release(f, b, s, client);
}

void Desktop::Move(Form& f, ShiftState s, Point client) {
  Point p = f.ClientToScreen(client);
  cursor = p;
  input::MouseMove(f, s, p);
}

void Desktop::Key(Form& f, uint16_t vk, ShiftState s) {
  if (s & ssShift) shiftLatched_ = true;
  input::KeyDown(f, vk, s);
}

void Desktop::RequestClose(Form& f) { input::CloseRequest(f); }

}  // namespace platform::headless
