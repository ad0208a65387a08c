// Random sequences of what a user does to the family, on the headless
// desktop, with the rules that must hold after every step. Each sequence
// comes from its own seed; a failing one is cut down to the fewest steps that
// still fail and printed with its seed, which replays it:
//
//   ZORPLIN_MODEL_SEED=S ZORPLIN_MODEL_SEQUENCES=1 build/test/zorplin_tests --gtest_filter='Model.*'
//
// ZORPLIN_MODEL_SEQUENCES sets how many sequences run (from seed
// ZORPLIN_MODEL_SEED on, each the next seed).
#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fixture.h"
#include "ui/controls.h"
#include "ui/notify_icon.h"
#include "ui/timer.h"

namespace zorplin::testing {
namespace {

enum class Act {
  Press,        // a left click on a window of the family
  Key,          // Space, Enter or Esc (which opens and dismisses the menu) on one
  Drag,         // Shift and the left button, a move, the release
  Move,         // the pointer over a face: a window flees when Leave is on
  Menu,         // a command from the parent's, a clone's or the tray icon's menu
  Options,      // the Options dialog with random values, then OK or Cancel
  Tray,         // a report of the tray icon
  CloseWindow,  // the window manager's close box on a window
  Wait,         // time passes: timers tick
};
constexpr int kActs = 9;

struct Step {
  Act act;
  uint32_t a, b, c, d;  // what the act picks, from its own random numbers
};

const char* const kCommands[] = {kShuffle, kAutoShuffle, kHideAll, kDetect, kCloseThis};

// The menu command of a step; closing everything ends the run, so it comes
// rarely, in place of closing one.
const char* Command(const Step& s) {
  const char* c = kCommands[s.b % std::size(kCommands)];
  return c == std::string(kCloseThis) && s.d % 4 == 0 ? kCloseAll : c;
}
const uint16_t kKeys[] = {ui::VK_SPACE, ui::VK_RETURN, ui::VK_ESCAPE};
const intptr_t kReports[] = {ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP, ui::WM_LBUTTONDBLCLK, ui::WM_RBUTTONDOWN};
const uint32_t kWaits[] = {1, 149, 150, 1650, 10000, 30001};
const char* const kNumbers[] = {"1", "3", "20", "0", "25", "-5", "abc", "", "2147483648", "7"};

std::vector<Step> Generate(uint32_t seed, int length) {
  std::mt19937 random(seed);
  std::vector<Step> steps;
  for (int i = 0; i < length; ++i) {
    Act act = static_cast<Act>(random() % kActs);
    steps.push_back({act, static_cast<uint32_t>(random()), static_cast<uint32_t>(random()),
                     static_cast<uint32_t>(random()), static_cast<uint32_t>(random())});
  }
  return steps;
}

std::string Describe(const Step& s) {
  static const char* const kNames[] = {"press", "key", "drag", "move", "menu", "options", "tray", "close", "wait"};
  std::ostringstream o;
  o << kNames[static_cast<int>(s.act)] << " (" << s.a << ", " << s.b << ", " << s.c << ", " << s.d << ")";
  switch (s.act) {
    case Act::Menu: o << " " << Command(s); break;
    case Act::Key: o << " key " << kKeys[s.b % std::size(kKeys)]; break;
    case Act::Tray: o << " lParam " << kReports[s.b % std::size(kReports)]; break;
    case Act::Wait: o << " " << kWaits[s.a % std::size(kWaits)] << " ms"; break;
    default: break;
  }
  return o.str();
}

class Model : public Family {
 protected:
  void TearDown() override {}

  // The family's windows: the parent, then the clones in order.
  std::vector<ui::Form*> Windows() {
    std::vector<ui::Form*> out{parent};
    for (TCloneForm* c : Clones()) out.push_back(c);
    return out;
  }

  ui::Form& Pick(uint32_t n) {
    std::vector<ui::Form*> w = Windows();
    return *w[n % w.size()];
  }

  void Do(const Step& s) {
    ui::Form& target = Pick(s.a);
    const bool shown = parent->Visible();
    switch (s.act) {
      case Act::Press:
        if (shown) desk.Click(target, ui::MouseButton::Left, 0, {static_cast<int32_t>(s.b % 40), 5});
        break;
      case Act::Key:
        if (shown) desk.Key(target, kKeys[s.b % std::size(kKeys)]);
        break;
      case Act::Drag: {
        if (!shown) break;
        ui::Point to{static_cast<int32_t>(s.b % 2400) - 1200, static_cast<int32_t>(s.c % 1600) - 800};
        desk.Press(target, ui::MouseButton::Left, ui::ssShift, {5, 5});
        desk.Move(target, ui::ssShift | ui::ssLeft, to);
        desk.Release(target, ui::MouseButton::Left, ui::ssShift, to);
        break;
      }
      case Act::Move:
        if (shown)
          desk.Move(target, 0,
                    {static_cast<int32_t>(s.b % std::max(1, target.Width())),
                     static_cast<int32_t>(s.c % std::max(1, target.Height()))});
        break;
      case Act::Menu: {
        const char* command = Command(s);
        // A hidden family is reached through the tray icon only.
        if (!shown || s.c % 3 == 0) {
          ChooseFromTray(command);
        } else {
          desk.ChooseNext(command);
          desk.Key(target, ui::VK_ESCAPE, s.d % 2 != 0 ? ui::ssShift : 0);
          desk.Pump();
        }
        break;
      }
      case Act::Options: {
        desk.Then([this, s] {
          desk.SetField("IncEdit", kNumbers[s.b % std::size(kNumbers)]);
          desk.SetField("ShuffleEdit", kNumbers[(s.b / 16) % std::size(kNumbers)]);
          if (s.c & 1) desk.ClickControl("LeaveCheckBox");
          if (s.c & 2) desk.ClickControl("ShuffleCheckBox");
          static const char* const kSizes[] = {"TextSizeRadioButton", "SizeXYRadioButton", "RandomRadioButton"};
          desk.ClickControl(kSizes[(s.c / 4) % 3]);
          desk.SetField("XEdit", kNumbers[(s.c / 16) % std::size(kNumbers)]);
          desk.SetField("YEdit", kNumbers[(s.c / 256) % std::size(kNumbers)]);
          if (s.c & 4096) {
            desk.colorAnswers.push_back(static_cast<ui::Color>(s.d & 0xFFFFFF));
            desk.ClickControl("ColorButton");
          }
          desk.ClickControl(s.d % 3 == 0 ? "CancelButton" : "OkButton");
        });
        if (shown)
          Choose(target, kOptions);
        else
          ChooseFromTray(kOptions);
        desk.steps.clear();
        desk.colorAnswers.clear();
        break;
      }
      case Act::Tray:
        desk.cursor = {static_cast<int32_t>(s.c % 1024), static_cast<int32_t>(s.d % 768)};
        desk.TrayEvent(kReports[s.b % std::size(kReports)]);
        desk.Pump();
        break;
      case Act::CloseWindow:
        if (shown) desk.RequestClose(target);
        desk.Pump();
        break;
      case Act::Wait: desk.Advance(kWaits[s.a % std::size(kWaits)]); break;
    }
    desk.menuScript.clear();
  }

  // The first rule the family breaks now, or "".
  std::string Check(const Step& s) {
    std::ostringstream o;
    std::vector<TCloneForm*> clones = Clones();
    for (size_t i = 0; i < clones.size(); ++i)
      if (clones[i]->Tag() != static_cast<int32_t>(i + 1))
        o << "clone " << i << " has tag " << clones[i]->Tag() << "; ";
    // Every clone has its window, and no other window is left (no dialog,
    // no form released twice or never).
    size_t withWindow = 0;
    for (TCloneForm* c : clones) withWindow += desk.Window(*c) != nullptr ? 1 : 0;
    if (withWindow != clones.size()) o << withWindow << " of " << clones.size() << " clones have a window; ";
    if (desk.NativeWindowCount() != clones.size() + 1)
      o << desk.NativeWindowCount() << " native windows for " << clones.size() << " clones; ";
    if (desk.created - desk.destroyed != desk.NativeWindowCount()) o << "windows created and destroyed disagree; ";
    if (desk.modal != nullptr) o << "a modal form is still open; ";
    // The check marks say whether the timer runs.
    bool on = parent->ShuffleTimer->Enabled();
    if (parent->AutoShuffleMenu->checked != on || parent->AutoShuffleTaskMenu->checked != on)
      o << "the parent's marks disagree with the timer; ";
    // A clone whose menu was never opened has no items yet.
    for (TCloneForm* c : clones)
      if (c->AutoShuffleMenu != nullptr && c->AutoShuffleMenu->checked != on)
        o << "clone " << c->Tag() << "'s mark disagrees with the timer; ";
    // Hiding and showing go to the whole family.
    for (TCloneForm* c : clones)
      if (c->Visible() != parent->Visible()) o << "clone " << c->Tag() << " is not shown as the parent is; ";
    // No button is smaller than the smallest size.
    for (ui::Form* f : Windows())
      if (f->Width() < kMinButtonWidth || f->Height() < kMinButtonHeight)
        o << f->Name() << " is " << f->Width() << " by " << f->Height() << "; ";
    // A shuffle places every window that fits inside the work area.
    if (s.act == Act::Menu && Command(s) == std::string(kShuffle)) {
      ui::Rect work = desk.workArea;
      for (ui::Form* f : Windows()) {
        if (f->Width() > work.right - work.left || f->Height() > work.bottom - work.top) continue;
        if (f->Left() < work.left || f->Top() < work.top || f->Left() + f->Width() > work.right ||
            f->Top() + f->Height() > work.bottom)
          o << f->Name() << " shuffled to " << f->Left() << ", " << f->Top() << "; ";
      }
    }
    for (const auto& box : desk.boxes) o << "box \"" << box.text << "\"; ";
    return o.str();
  }

  // Runs the steps from a fresh start; what broke first (with its step), or
  // "" if every rule held to the end.
  std::string Run(const std::vector<Step>& steps) {
    files.files.clear();
    desk.boxes.clear();
    desk.menus.clear();
    desk.steps.clear();
    desk.menuScript.clear();
    desk.cursor = {0, 0};
    desk.SetTime(12, 0, 0, 0);
    NewApplication({"/opt/zorplin/zorplin"});
    Start();
    std::string broken;
    for (size_t i = 0; i < steps.size() && broken.empty(); ++i) {
      try {
        Do(steps[i]);
      } catch (const std::exception& e) {
        broken = std::string("threw ") + e.what();
      }
      if (app->Terminated()) break;
      if (broken.empty()) broken = Check(steps[i]);
      if (!broken.empty()) broken = "after step " + std::to_string(i + 1) + " (" + Describe(steps[i]) + "): " + broken;
    }
    app.reset();
    parent = nullptr;
    if (broken.empty() && (desk.NativeWindowCount() != 0 || desk.created != desk.destroyed))
      broken = "windows left at the end: " + std::to_string(desk.NativeWindowCount());
    return broken;
  }

  // The shortest sequence found, by leaving out runs of steps, that still
  // breaks a rule.
  std::vector<Step> Shrink(std::vector<Step> steps) {
    for (size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
      for (size_t at = 0; at + chunk <= steps.size();) {
        std::vector<Step> shorter = steps;
        shorter.erase(shorter.begin() + static_cast<ptrdiff_t>(at),
                      shorter.begin() + static_cast<ptrdiff_t>(at + chunk));
        if (!Run(shorter).empty())
          steps = std::move(shorter);
        else
          at += chunk;
      }
    }
    return steps;
  }
};

uint32_t Setting(const char* name, uint32_t def) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : def;
}

TEST_F(Model, RandomSequencesOfUserActionsKeepEveryRule) {
  const uint32_t first = Setting("ZORPLIN_MODEL_SEED", 1), count = Setting("ZORPLIN_MODEL_SEQUENCES", 5000);
  constexpr int kLength = 40;
  for (uint32_t seed = first; seed - first < count; ++seed) {
    std::vector<Step> steps = Generate(seed, kLength);
    std::string broken = Run(steps);
    if (broken.empty()) continue;
    std::vector<Step> shortest = Shrink(steps);
    std::ostringstream repro;
    for (const Step& s : shortest) repro << "\n  " << Describe(s);
    ADD_FAILURE() << "seed " << seed << " (ZORPLIN_MODEL_SEED=" << seed
                  << " ZORPLIN_MODEL_SEQUENCES=1 replays it): " << broken << "\nshortest sequence that fails ("
                  << shortest.size() << " of " << steps.size() << " steps): " << Run(shortest) << repro.str();
    return;
  }
}

}  // namespace
}  // namespace zorplin::testing
