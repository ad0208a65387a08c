#pragma once
// A fresh application on the headless desktop for each test, with the parent
// button window created as start-up creates it.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "family/clone_form.h"
#include "family/main_form.h"
#include "platform/headless/headless.h"
#include "settings/location.h"
#include "tests/memory_files.h"
#include "ui/application.h"

namespace zorplin {
inline void PrintTo(const FitRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Width << ", " << r.Height << "}";
}
}  // namespace zorplin

namespace zorplin::testing {

// Captions of the button windows' menus.
inline constexpr const char* kShuffle = "ｼｬｯﾌﾙ(&S)";
inline constexpr const char* kAutoShuffle = "自動ｼｬｯﾌﾙ(&T)";
inline constexpr const char* kHideAll = "全てのﾎﾞﾀﾝを隠す(&M)";
inline constexpr const char* kCloseAll = "すべて閉じる(&C)";
inline constexpr const char* kCloseThis = "このﾎﾞﾀﾝを閉じる(&C)";
inline constexpr const char* kDetect = "親ﾎﾞﾀﾝを探す(&D)";
inline constexpr const char* kOptions = "ｵﾌﾟｼｮﾝ(&O)...";
inline constexpr const char* kAbout = "ﾊﾞｰｼﾞｮﾝ情報(&A)...";
inline constexpr const char* kHelp = "ﾍﾙﾌﾟ(&H)";

class Family : public ::testing::Test {
 protected:
  void SetUp() override {
    desk.SetTime(12, 0, 0, 0);
    NewApplication({"/opt/zorplin/zorplin"});
  }

  // Replaces the application by one started with this command line, named
  // as start-up names it.
  void NewApplication(const std::vector<std::string>& commandLine) {
    app.reset();
    app = std::make_unique<ui::Application>(desk, commandLine);
    app->title = "Zorplin";
    app->helpFile = "Zorplin.hlp";
  }

  void TearDown() override {
    app.reset();
    // Every native window went with its form.
    EXPECT_EQ(desk.NativeWindowCount(), 0u);
    EXPECT_EQ(desk.created, desk.destroyed);
    // And every timer was stopped with its owner.
    EXPECT_EQ(desk.ArmedTimerCount(), 0u);
  }

  // A new application on the same desktop, for a table whose cases each end
  // the program.
  void Restart() {
    TearDown();
    desk.boxes.clear();
    desk.menus.clear();
    parent = nullptr;
    SetUp();
  }

  // Creates the parent as start-up does and shows it as the loop does.
  TMainForm& Start() {
    parent = app->CreateForm<TMainForm>(settings::MainFormFiles(*app));
    parent->Show();
    desk.Pump();
    return *parent;
  }

  TCloneForm& Clone(size_t i) { return parent->CloneAt(i); }

  // One left click on the parent per clone, one clone per click.
  void MakeClones(int n) {
    int32_t saved = parent->Increment;
    parent->Increment = 1;
    for (int i = 0; i < n; ++i) desk.Click(*parent);
    parent->Increment = saved;
  }

  // Opens a window's context menu with Esc, chooses an item and lets the
  // loop run the command.
  void Choose(ui::Form& f, const std::string& caption, uint32_t waitMs = 0) {
    desk.ChooseNext(caption, waitMs);
    desk.Key(f, ui::VK_ESCAPE);
    desk.Pump();
  }

  // Whether a window's menu, opened now and closed unchosen, shows the item checked.
  bool MenuShowsChecked(ui::Form& f, const std::string& caption) {
    Choose(f, "");
    const ui::MenuEntry* e = desk.menus.empty() ? nullptr : desk.menus.back().Find(caption);
    EXPECT_NE(e, nullptr) << caption;
    return e != nullptr && e->checked;
  }

  // The same from the tray icon's menu.
  void ChooseFromTray(const std::string& caption, uint32_t waitMs = 0, bool help = false) {
    desk.ChooseNext(caption, waitMs, help);
    parent->TaskMenu->Popup(1000, 700);
    desk.Pump();
  }

  // The menus that offer the family commands; a clone's is the newest clone's.
  enum class From { Parent, Task, Clone };
  void ChooseFrom(From from, const std::string& caption) {
    if (from == From::Task)
      ChooseFromTray(caption);
    else
      Choose(from == From::Parent ? static_cast<ui::Form&>(*parent) : Clone(parent->CloneCount() - 1), caption);
  }

  std::vector<TCloneForm*> Clones() const {
    std::vector<TCloneForm*> out;
    for (size_t i = 0; i < parent->CloneCount(); ++i) out.push_back(&parent->CloneAt(i));
    return out;
  }

  std::vector<int32_t> Tags() const {
    std::vector<int32_t> out;
    for (size_t i = 0; i < parent->CloneCount(); ++i) out.push_back(parent->CloneAt(i).Tag());
    return out;
  }

  // What the desktop shows of a window; fails the test if it has none.
  const platform::headless::WindowRecord& Rec(const ui::Form& f) {
    const platform::headless::WindowRecord* r = desk.Window(f);
    EXPECT_NE(r, nullptr) << "no native window for " << f.Name();
    static const platform::headless::WindowRecord none;
    return r != nullptr ? *r : none;
  }

  // What the desktop shows on a button window's face (its Button panel).
  const platform::headless::PanelRecord& Face(const ui::Form& f) {
    const ui::Panel* button = nullptr;
    if (auto* m = dynamic_cast<const TMainForm*>(&f)) button = m->Button;
    if (auto* c = dynamic_cast<const TCloneForm*>(&f)) button = c->Button;
    for (const auto& p : Rec(f).panels) {
      if (p.panel == button && button != nullptr) return p;
    }
    ADD_FAILURE() << "no face shown for " << f.Name();
    static const platform::headless::PanelRecord none;
    return none;
  }

  // The settings file lives here, and outlives a Restart.
  MemoryFiles files;
  TestSystem system{files};
  platform::headless::Desktop desk{system};
  std::unique_ptr<ui::Application> app;
  TMainForm* parent = nullptr;
};

struct Pos {
  int32_t left;
  int32_t top;
  friend bool operator==(const Pos&, const Pos&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Pos& p) {
    return os << "(" << p.left << ", " << p.top << ")";
  }
};

inline Pos PosOf(const ui::Form& f) { return {f.Left(), f.Top()}; }
inline Pos PosOf(const platform::headless::WindowRecord& r) { return {r.left, r.top}; }

}  // namespace zorplin::testing
