/*
 * Drives the headless desktop through help requests and compares the exact list it records in
 * desk.helps: window handle, form, file, command and context. Requests come from menu items, a
 * command-line switch, dialog buttons, F1 and the end of the application. Where a dialog is
 * involved, its steps must be queued before the action that opens it, because the dialog's loop
 * consumes them before that action returns. Comparing whole vectors makes a missing, extra or
 * reordered request fail.
 */
#include <string>
#include <vector>

#include "settings/option_form.h"
#include "tests/dialog_fixture.h"

namespace zorplin::testing {
namespace {

using platform::headless::HelpRecord;
using ui::desktop::HELP_CONTEXT;
using ui::desktop::HELP_QUIT;

constexpr const char* kExe = "/opt/zorplin/zorplin";
// Differs from the application's own "Zorplin.hlp", so a record shows whether its file came from
// the executable's path or from the application.
constexpr const char* kHlp = "/opt/zorplin/zorplin.hlp";

class Help : public Dialogs {
 protected:
  // A fresh application whose command line is exe followed by args.
  TMainForm& StartWith(std::vector<std::string> args) {
    args.insert(args.begin(), kExe);
    NewApplication(args);
    // Ending the previous application records a HELP_QUIT, which must not count here. The clearing
    // comes before Start, since showing the parent can already ask for help.
    desk.helps.clear();
    return Start();
  }
  // Reads the handle when called, so the parent must be alive with its window created.
  HelpRecord OnParent(uint32_t context) { return {parent->Handle(), parent, kHlp, HELP_CONTEXT, context}; }
};

TEST_F(Help, EveryHelpItemAsksForContextZeroOnTheParent) {
  TMainForm& p = Start();
  MakeClones(1);
  Choose(p, kHelp);
  Choose(Clone(0), kHelp);
  ChooseFromTray(kHelp);
  EXPECT_EQ(desk.helps, (std::vector<HelpRecord>{OnParent(0), OnParent(0), OnParent(0)}));
}

TEST_F(Help, CommandLineSwitchShowsAboutThenContextOne) {
  struct Case {
    std::vector<std::string> args;
    // An empty text closes the dialog without a button.
    const char* aboutChoice;  // nullptr: no About dialog expected
    std::vector<uint32_t> contexts;
  };
  // The switch counts only as the whole first argument: "x" before "/?" disables it, while
  // arguments after "-?" don't matter. Help2Button yields {0, 1}: its own request for context 0
  // comes first, then the switch's context 1 once About has closed.
  const Case cases[] = {
      {{"/?"}, "OK1Button", {1}},
      {{"-?", "more", "args"}, "OK2Button", {1}},
      {{"/?"}, "Help2Button", {0, 1}},
      {{"-?"}, "", {1}},  // closed from the title bar
      {{"x", "/?"}, nullptr, {}},
      {{"/??"}, nullptr, {}},
      {{"-?x"}, nullptr, {}},
      {{"?"}, nullptr, {}},
      {{}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    bool shown = false;
    if (c.aboutChoice != nullptr) {
      std::string choice = c.aboutChoice;
      Then([&, choice] {
        shown = desk.Dialog().Name() == "AboutForm";
        if (choice.empty())
          desk.CloseDialog();
        else
          desk.ClickControl(choice);
      });
    }
    TMainForm& p = StartWith(c.args);
    EXPECT_EQ(shown, c.aboutChoice != nullptr);
    // A step left over would mean that About never opened.
    EXPECT_TRUE(desk.steps.empty());
    std::vector<HelpRecord> want;
    for (uint32_t ctx : c.contexts) want.push_back(OnParent(ctx));
    EXPECT_EQ(desk.helps, want);
    EXPECT_TRUE(p.Visible());
  }
}

TEST_F(Help, CommandLineHelpComesBackAtEveryShowingOfTheParent) {
  Then([&] { desk.ClickControl("OK1Button"); });
  TMainForm& p = StartWith({"/?"});
  Choose(p, kHideAll);
  bool again = false;
  // Queued before the parent is shown again, as About then opens a second time.
  Then([&] {
    again = desk.Dialog().Name() == "AboutForm";
    desk.ClickControl("OK1Button");
  });
  p.DetectMenuClick(nullptr);
  desk.Pump();
  EXPECT_TRUE(again);
  EXPECT_EQ(desk.helps, (std::vector<HelpRecord>{OnParent(1), OnParent(1)}));
  desk.Advance(2000);
}

TEST_F(Help, OptionsHelpButtonAndF1AskForContextSixOnTheDialog) {
  TMainForm& p = Start();
  const ui::Form* dialog = nullptr;
  ui::NativeHandle handle = 0;
  Then([&] {
    ui::Form& d = desk.Dialog();
    dialog = &d;
    // Kept for the comparison below, when the dialog no longer exists; the form pointer is then
    // only compared, not followed.
    handle = d.Handle();
    desk.ClickControl("HelpButton");
    EXPECT_EQ(d.modalResult, ui::mrNone);
    // F1 from a field inside a group box walks up to the form's context.
    desk.Focus("IncEdit");
    desk.PressKey(ui::VK_F1);
    d.helpFile = "/elsewhere/other.hlp";
    desk.ClickControl("HelpButton");  // computed from the executable, not the dialog
    desk.PressKey(ui::VK_F1);
    d.helpFile.clear();  // no help file of its own: the application's
    desk.PressKey(ui::VK_F1);
    desk.ClickControl("CancelButton");
  });
  Open(p, kOptions);
  // In order: button, F1, button, F1, F1. Only the last, with the dialog's file cleared, carries
  // no window or form.
  EXPECT_EQ(desk.helps, (std::vector<HelpRecord>{{handle, dialog, kHlp, HELP_CONTEXT, 6},
                                                 {handle, dialog, kHlp, HELP_CONTEXT, 6},
                                                 {handle, dialog, kHlp, HELP_CONTEXT, 6},
                                                 {handle, dialog, "/elsewhere/other.hlp", HELP_CONTEXT, 6},
                                                 {0, nullptr, "Zorplin.hlp", HELP_CONTEXT, 6}}));
}

TEST_F(Help, F1OnAButtonWindowOrInAboutAsksForNothing) {
  TMainForm& p = Start();
  MakeClones(1);
  desk.Key(p, ui::VK_F1);
  desk.Key(Clone(0), ui::VK_F1);
  Then([&] {
    desk.PressKey(ui::VK_F1);
    desk.CloseDialog();
  });
  Open(p, kAbout);
  EXPECT_TRUE(desk.helps.empty());
}

TEST_F(Help, F1InAMenuAsksThroughTheWindowThatLastHadTheFocus) {
  TMainForm& p = Start();
  auto taskMenuF1 = [&] { ChooseFromTray("", 0, true); };
  // Nothing has held the focus yet.
  taskMenuF1();
  EXPECT_TRUE(desk.helps.empty());
  MakeClones(1);  // presses on the parent, which takes the focus
  // The clone's menu opens with Esc, which the clone had the focus for.
  TCloneForm& clone = Clone(0);
  ui::NativeHandle cloneHandle = clone.Handle();
  desk.ChooseNext("", 0, true);
  desk.Key(clone, ui::VK_ESCAPE);
  desk.Pump();
  // The tray menu is open, yet the request names the clone, the last window to hold the focus.
  taskMenuF1();
  EXPECT_EQ(desk.helps, (std::vector<HelpRecord>{{cloneHandle, &clone, kHlp, HELP_CONTEXT, 0},
                                                 {cloneHandle, &clone, kHlp, HELP_CONTEXT, 0}}));
  // Once that window is gone, nothing.
  desk.helps.clear();
  Choose(clone, kCloseThis);
  taskMenuF1();
  EXPECT_TRUE(desk.helps.empty());
  desk.Key(p, ui::VK_ESCAPE);  // a menu without F1, but the parent has the focus now
  taskMenuF1();
  EXPECT_EQ(desk.helps, (std::vector<HelpRecord>{OnParent(0)}));
}

TEST_F(Help, ShutdownTellsTheViewerOnceEveryWindowIsGone) {
  Start();
  MakeClones(2);
  app.reset();
  EXPECT_EQ(desk.NativeWindowCount(), 0u);
  // One record for three windows, the parent and two clones, so the request belongs to the
  // application and not to each form.
  EXPECT_EQ(desk.helps, (std::vector<HelpRecord>{{0, nullptr, "Zorplin.hlp", HELP_QUIT, 0}}));
  app = std::make_unique<ui::Application>(desk, std::vector<std::string>{kExe});
}

}  // namespace
}  // namespace zorplin::testing
