#pragma once
// The headless backend: a deterministic desktop for tests.
//
// Maps: windows -> records of what a user would see (bounds, shown, face);
// time -> a virtual clock that only moves when a test advances it, firing
// timers in order; pointer, Shift and menu choices -> set by the test;
// message boxes and menus -> recorded. Nothing here waits for real time.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/control.h"
#include "ui/form.h"

namespace ui::headless {

struct WindowRecord {
  Form* form = nullptr;
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool shown = false;
  std::string caption;
  Color color = 0;
  Color fontColor = 0;
  std::string faceText;
  Bevel bevel = Bevel::None;
  uint64_t z = 0;  // higher is nearer the user
  uint32_t updates = 0;
};

struct MenuRecord {
  std::vector<MenuEntry> entries;
  Point at;
  int chosen = -1;
  std::vector<std::string> Captions() const;
  const MenuEntry* Find(const std::string& caption) const;
};

struct BoxRecord {
  std::string caption;
  std::string text;
  BoxIcon icon;
};

class Desktop : public Backend {
 public:
  Desktop();
  ~Desktop() override;

  // The desktop a test sets up.
  Size screen{1024, 768};
  Rect workArea{0, 0, 1024, 738};
  int ppi = 120;
  Point cursor{0, 0};
  bool shiftDown = false;
  void SetTime(int h, int m, int s, int ms);
  int64_t NowMs() const { return nowMs_; }

  // Answers for the menus that open next, by caption; "" dismisses. Each may
  // let virtual time pass while the menu is open.
  struct Choice {
    std::string caption;
    uint32_t waitMs = 0;
  };
  std::deque<Choice> menuScript;
  void ChooseNext(std::string caption, uint32_t waitMs = 0) { menuScript.push_back({std::move(caption), waitMs}); }

  // Steps a scripted user takes whenever a loop waits for input.
  std::deque<std::function<void()>> steps;

  // What a user saw.
  std::vector<MenuRecord> menus;
  std::vector<BoxRecord> boxes;
  Form* foreground = nullptr;
  bool applicationForeground = false;
  Form* modal = nullptr;
  uint64_t created = 0, destroyed = 0;

  // Real-looking input, in the form's client coordinates.
  void Press(Form& f, MouseButton b, ShiftState s, Point client);
  void Release(Form& f, MouseButton b, ShiftState s, Point client);
  void Click(Form& f, MouseButton b = MouseButton::Left, ShiftState s = 0, Point client = {5, 5});
  void Move(Form& f, ShiftState s, Point client);
  void Key(Form& f, uint16_t vk, ShiftState s = 0);
  void RequestClose(Form& f);
  // Lets virtual time pass; timers fire in order, posted work runs between.
  void Advance(uint32_t ms);
  // Runs posted work until none is left.
  void Pump();

  const WindowRecord* Window(const Form& f) const;
  std::vector<const WindowRecord*> ShownWindows(const std::string& caption) const;
  size_t NativeWindowCount() const { return windows_.size(); }

  // Backend
  Size ScreenSize() override { return screen; }
  Rect WorkArea() override { return workArea; }
  int PixelsPerInch() override { return ppi; }
  TimeOfDay LocalTime() override;
  Point CursorPos() override { return cursor; }
  void SetCursorPos(Point p) override { cursor = p; }
  bool AsyncKeyDown(uint16_t vk) override;
  void SetForeground(Form* f) override;
  TextExtent MeasureText(const Font& font, const std::string& text) override;
  NativeHandle CreateNativeWindow(Form& f) override;
  void DestroyNativeWindow(Form& f, NativeHandle h) override;
  void UpdateNativeWindow(Form& f, uint8_t flags) override;
  void Raise(Form& f) override;
  void SetModal(Form* f) override { modal = f; }
  bool WaitAndDispatch() override;
  void DispatchPending() override {}
  void Wake() override {}
  void StartTimer(Timer& t, uint32_t ms) override;
  void StopTimer(Timer& t) override;
  int TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) override;
  void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) override;

  bool TimerArmed(const Timer& t) const { return timers_.count(const_cast<Timer*>(&t)) != 0; }

 private:
  void Snapshot(WindowRecord& r, Form& f);

  struct TimerState {
    uint32_t interval;
    int64_t due;
    uint64_t order;
  };
  std::map<NativeHandle, WindowRecord> windows_;
  std::map<Timer*, TimerState> timers_;
  NativeHandle nextHandle_ = 1;
  uint64_t nextZ_ = 1;
  uint64_t timerOrder_ = 0;
  int64_t nowMs_ = 12 * 3600 * 1000;
  bool shiftLatched_ = false;
};

}  // namespace ui::headless
