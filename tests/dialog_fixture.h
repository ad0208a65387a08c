#pragma once
// The family fixture with a scripted user for the modal dialogs: steps are
// queued first, then a menu item opens the dialog and its loop runs them.
#include <functional>
#include <string>
#include <vector>

#include "tests/fixture.h"
#include "ui/controls.h"
#include "ui/desktop.h"

namespace platform::headless {
inline void PrintTo(const HelpRecord& r, std::ostream* os) {
  *os << "{window " << r.window << ", \"" << r.file << "\", command " << r.command << ", data " << r.data << "}";
}
inline void PrintTo(const ShellRecord& r, std::ostream* os) {
  *os << "{\"" << r.verb << "\", \"" << r.file << "\", \"" << r.params << "\", \"" << r.dir << "\", " << r.show << "}";
}
}  // namespace platform::headless

namespace zorplin::testing {

class Dialogs : public Family {
 protected:
  void TearDown() override {
    // A step that failed to find its control shows up as an exception box.
    for (const auto& b : desk.boxes) ADD_FAILURE() << "exception box: " << b.text;
    Family::TearDown();
  }

  // Queues a step of the scripted user.
  void Then(std::function<void()> step) { desk.Then(std::move(step)); }

  // The open dialog, as the form it is.
  template <class T>
  T& Dlg() {
    return dynamic_cast<T&>(desk.Dialog());
  }

  // Where the focus goes on each of n presses of Tab, from where it is.
  std::vector<std::string> TabWalk(int n) {
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i) {
      seen.push_back(desk.Dialog().ActiveControl()->Name());
      desk.PressKey(ui::VK_TAB);
    }
    return seen;
  }

  // Runs the queued steps in the dialog that the menu item of f opens; the
  // dialog is gone when this returns.
  void Open(ui::Form& f, const char* item) {
    Choose(f, item);
    EXPECT_EQ(desk.modal, nullptr) << "the dialog is still open";
    EXPECT_TRUE(desk.steps.empty()) << "the dialog closed before every step ran";
  }

  // The font of the face after the settings file, as the Options dialog sees it.
  void SetFace(const std::string& text, int32_t size, ui::Color color) {
    ui::Font f = parent->GetFont();
    f.size = size;
    parent->ApplyLookToParent(text, f, color);
  }
};

}  // namespace zorplin::testing
