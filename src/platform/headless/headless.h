#pragma once
// The headless backend: a deterministic desktop for tests.
//
// Maps: windows -> records of what a user would see (bounds, shown, face);
// time -> a virtual clock that only moves when a test advances it, firing
// timers in order; pointer, Shift and menu choices -> set by the test;
// message boxes and menus -> recorded; dialogs -> a scripted user acting
// on their controls by name; font and colour dialogs -> queued answers; help
// and shell requests -> recorded. Nothing here waits for real time. The
// system services are the ones the desktop is given (the host's, or a test's
// own).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/notify_icon.h"

namespace platform::headless {

using namespace ui;

// What a panel of a window shows: its text and its outer bevel.
struct PanelRecord {
  const Panel* panel = nullptr;
  std::string text;
  Bevel bevel = Bevel::None;
};

struct WindowRecord {
  Form* form = nullptr;
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool shown = false;
  std::string caption;
  Color color = 0;
  Color fontColor = 0;
  std::vector<PanelRecord> panels;  // in the order the form holds them
  uint64_t z = 0;                   // higher is nearer the user
  uint32_t updates = 0;
  // How many windows were on the screen when this one was made.
  size_t shownWhenMade = 0;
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

struct HelpRecord {
  NativeHandle window = 0;  // 0: the application's hidden window
  const Form* form = nullptr;
  std::string file;
  uint32_t command = 0;
  uint32_t data = 0;
  friend bool operator==(const HelpRecord&, const HelpRecord&) = default;
};

struct ShellRecord {
  std::string verb, file, params, dir;
  int show = 0;
  friend bool operator==(const ShellRecord&, const ShellRecord&) = default;
};

struct NotifyIconRecord {
  uint32_t message = 0;  // NIM_ADD or NIM_DELETE
  NotifyIconData data;
  bool answer = true;  // what the shell answered
};

class Desktop : public Backend {
 public:
  explicit Desktop(ui::System& system);
  ~Desktop() override;

  // The desktop a test sets up.
  Size screen{1024, 768};
  Rect workArea{0, 0, 1024, 738};
  int ppi = 120;
  size_t windowLimit = SIZE_MAX;  // read when an application is made
  Point cursor{0, 0};
  bool shiftDown = false;
  void SetTime(int h, int m, int s, int ms);
  int64_t NowMs() const { return nowMs_; }

  // Answers for the menus that open next, by caption; "" dismisses. Each may
  // let virtual time pass while the menu is open.
  // With help, F1 is pressed in the menu before the choice.
  struct Choice {
    std::string caption;
    uint32_t waitMs = 0;
    bool help = false;
  };
  std::deque<Choice> menuScript;
  // Menus are shown by a notification area's host, which reports the choice
  // later (ui::input::MenuChoice); the script is not read.
  bool menusShownByHost = false;
  void ChooseNext(std::string caption, uint32_t waitMs = 0, bool help = false) {
    menuScript.push_back({std::move(caption), waitMs, help});
  }

  // Steps a scripted user takes whenever a loop waits for input.
  std::deque<std::function<void()>> steps;

  // Answers of the common dialogs, in order; nullopt cancels. With no answer
  // left the user cancels. What each dialog opened on is recorded.
  std::deque<std::optional<Font>> fontAnswers;
  std::deque<std::optional<Color>> colorAnswers;
  std::vector<Font> fontDialogs;
  std::vector<Color> colorDialogs;

  // A scripted user of the modal dialog that is open now (these fail the
  // test's step with an exception when the dialog or control is missing).
  Form& Dialog() const;
  Control& Find(const std::string& name) const;
  void ClickControl(const std::string& name);
  // Focuses a field and types into it: the text replaces the selection.
  void TypeInto(const std::string& name, const std::string& text);
  // Sets a field's whole text, as after selecting all and typing.
  void SetField(const std::string& name, const std::string& text);
  void StepUpDown(const std::string& name, int direction);
  void Focus(const std::string& name);
  void PressKey(uint16_t vk, ShiftState s = 0);
  void CloseDialog();
  // Queues one step of the scripted user.
  void Then(std::function<void()> step) { steps.push_back(std::move(step)); }

  // Every request to the help viewer and the shell.
  std::vector<HelpRecord> helps;
  std::vector<ShellRecord> shells;

  // Every call to the notification area, the shell's answer to the next
  // ones, and a look at the program at the moment of each call.
  std::vector<NotifyIconRecord> notifyIcons;
  bool notifyIconAnswer = true;
  std::function<void(const NotifyIconRecord&)> onNotifyIcon;
  // The pointer does lParam (WM_LBUTTONDOWN, WM_RBUTTONUP ...) on the icon
  // added last and not deleted: its window gets the icon's callback message.
  // Throws if there is no such icon.
  void TrayEvent(intptr_t lParam);

  // What a user saw.
  std::vector<MenuRecord> menus;
  std::vector<BoxRecord> boxes;
  // Runs while a box is open, as a real box's loop runs timers and posted work.
  std::function<void()> whileBoxOpen;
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
  size_t WindowLimit() override { return windowLimit; }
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
  bool NotifyIcon(uint32_t message, const NotifyIconData& data) override;
  bool ChooseFont(Font& font) override;
  bool ChooseColor(Color& color) override;
  bool WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) override;
  void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                    int show) override;

  bool TimerArmed(const Timer& t) const { return timers_.count(const_cast<Timer*>(&t)) != 0; }
  size_t ArmedTimerCount() const { return timers_.size(); }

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
  size_t shownCount_ = 0;  // windows whose record is shown
  uint64_t timerOrder_ = 0;
  int64_t nowMs_ = int64_t{12} * 3600 * 1000;
  bool shiftLatched_ = false;
};

}  // namespace platform::headless
