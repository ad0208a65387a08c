// The class library's own rules on the headless desktop, with forms of the
// tests' own and no program code: creation order, the window made on first
// need, batched updates, posted work and deferred release, modal input.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/memory_files.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/timer.h"

namespace zorplin::testing {
namespace {

// Records what happens to it, in order, in a log the test owns.
class LoggingForm : public ui::Form {
 public:
  LoggingForm(ui::Component* owner, std::vector<std::string>& log) : ui::Form(owner), log_(log) {
    borderStyle = ui::BorderStyle::None;
    SetBounds(300, 200, 60, 30);
    OnCreate = [this](auto*) { log_.push_back("create " + std::to_string(constructed_)); };
    OnShow = [this](auto*) { log_.push_back(std::string("show ") + (HandleAllocated() ? "window" : "none")); };
    OnMouseDown = [this](auto*, auto, auto, auto, auto) { log_.push_back("press " + Name()); };
    OnDestroy = [this](auto*) { log_.push_back("destroy " + Name()); };
    constructed_ = true;
  }

 private:
  std::vector<std::string>& log_;
  bool constructed_ = false;
};

class Library : public ::testing::Test {
 protected:
  void SetUp() override { app = std::make_unique<ui::Application>(desk, std::vector<std::string>{"/x/prog"}); }
  void TearDown() override {
    app.reset();
    EXPECT_EQ(desk.NativeWindowCount(), 0u);
    EXPECT_EQ(desk.ArmedTimerCount(), 0u);
  }
  LoggingForm* Make(const std::string& name) {
    auto* f = ui::NewForm<LoggingForm>(app.get(), log);
    f->SetName(name);
    return f;
  }

  MemoryFiles files;
  TestSystem system{files};
  platform::headless::Desktop desk{system};
  std::unique_ptr<ui::Application> app;
  std::vector<std::string> log;
};

TEST_F(Library, CreationSeesTheWholeConstructorAndTheWindowComesAtTheTopLeftOnFirstNeed) {
  LoggingForm* f = Make("A");
  EXPECT_EQ(log, (std::vector<std::string>{"create 1"}));
  // No window yet: the designed place stands.
  EXPECT_FALSE(f->HandleAllocated());
  EXPECT_EQ(f->Left(), 300);
  f->Show();
  // The show handler ran with the window made, before it reached the screen.
  EXPECT_EQ(log.back(), "show window");
  EXPECT_EQ(f->Left(), 0);
  EXPECT_EQ(f->Top(), 0);
  desk.Pump();
  const auto* r = desk.Window(*f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->shown);
  EXPECT_EQ(r->left, 0);
}

TEST_F(Library, ChangesMadeInOneEventReachTheWindowOnceWithTheirFinalState) {
  LoggingForm* f = Make("A");
  f->Show();
  desk.Pump();
  uint32_t before = desk.Window(*f)->updates;
  f->OnMouseDown = [f](auto*, auto, auto, auto, auto) {
    for (int i = 1; i <= 4; ++i) f->SetBounds(10 * i, 20 * i, 50, 25);
  };
  desk.Click(*f);
  EXPECT_EQ(desk.Window(*f)->updates, before + 1);
  EXPECT_EQ(desk.Window(*f)->left, 40);
  EXPECT_EQ(desk.Window(*f)->top, 80);
}

TEST_F(Library, ReleaseWaitsForTheWorkQueuedBeforeItAndDropsLaterInput) {
  LoggingForm* a = Make("A");
  LoggingForm* b = Make("B");
  a->Show();
  b->Show();
  desk.Pump();
  app->Post(nullptr, [&] { log.push_back("queued first"); });
  b->Release();
  app->Post(nullptr, [&] { log.push_back("queued after"); });
  // Released, not yet freed: its input is dropped.
  desk.Click(*b);
  app->Post(b, [&] { log.push_back("for B"); });  // cancelled when B goes first
  log.clear();
  desk.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"queued first", "destroy B", "queued after"}));
  EXPECT_NE(desk.Window(*a), nullptr);
  EXPECT_EQ(desk.NativeWindowCount(), 1u);
}

TEST_F(Library, AMenuAHostShowsTakesTheHostsLaterChoiceFromTheLoopWhileItExists) {
  LoggingForm* a = Make("A");
  auto makeMenu = [&](const std::string& name) {
    auto* menu = new ui::PopupMenu(a);
    for (const char* caption : {"one", "-", "two", "off"}) {
      ui::MenuItem* item = menu->Add(a, caption);
      item->OnClick = [this, name, caption](auto*) { log.push_back(name + " " + caption); };
    }
    menu->items[3]->enabled = false;
    return menu;
  };
  ui::PopupMenu* first = makeMenu("first");
  ui::PopupMenu* second = makeMenu("second");
  desk.Pump();
  log.clear();
  desk.menusShownByHost = true;
  first->Popup(0, 0);
  EXPECT_EQ(ui::PopupMenu::ShownByHost(), first);
  desk.Pump();
  EXPECT_TRUE(log.empty());
  // A separator, a disabled item and entries that are no item choose nothing.
  for (int index : {1, 3, -1, 4}) ui::input::MenuChoice(index);
  ui::input::MenuChoice(2);
  EXPECT_TRUE(log.empty());
  desk.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"first two"}));
  // The host shows the menu opened last.
  second->Popup(0, 0);
  ui::input::MenuChoice(0);
  desk.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"first two", "second one"}));
  ui::Destroy(second);
  EXPECT_EQ(ui::PopupMenu::ShownByHost(), nullptr);
  ui::input::MenuChoice(0);
  desk.Pump();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(Library, AModalFormShutsOutTheOthersWhileTimersAndPostedWorkGoOn) {
  LoggingForm* main = Make("Main");
  main->Show();
  desk.Pump();
  auto* dialog = ui::NewForm<ui::Form>(app.get());
  dialog->SetName("Dialog");
  ui::Timer timer(app.get());
  int ticks = 0;
  // A timer is armed once it has a handler, as the platform's is.
  timer.OnTimer = [&](auto*) { ++ticks; };
  timer.SetInterval(100);
  bool posted = false;
  desk.Then([&] {
    desk.Click(*main);  // dropped
    app->Post(nullptr, [&] { posted = true; });
    desk.Advance(250);
  });
  desk.Then([&] {
    EXPECT_EQ(app->ModalForm(), dialog);
    dialog->modalResult = ui::mrOk;
  });
  log.clear();
  EXPECT_EQ(dialog->ShowModal(), ui::mrOk);
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(posted);
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(app->ModalForm(), nullptr);
  // Input reaches the main form again.
  desk.Click(*main);
  EXPECT_EQ(log, (std::vector<std::string>{"press Main"}));
  timer.SetEnabled(false);
}

TEST_F(Library, TheNativeSideGoingWhileADestroyHandlersBoxIsOpenEndsEveryForm) {
  LoggingForm* first = Make("first");
  Make("second");
  LoggingForm* third = Make("third");
  // The last form's destroy handler fails, and while its box is open the display goes.
  third->OnDestroy = [this](auto*) {
    log.push_back("destroy third");
    throw ui::Exception("cannot write");
  };
  int boxes = 0;
  desk.whileBoxOpen = [&] {
    if (++boxes == 1) ui::input::NativeSideGone();
  };
  first->Show();
  app->DestroyForms();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"destroy third", "destroy second", "destroy first"}));
  EXPECT_EQ(desk.NativeWindowCount(), 0u);
}

// A window manager may give the window another size than the form's; a right
// release over that window's client area opens the menu, wherever the form's
// own ends.
TEST_F(Library, TheRightReleaseOpensTheMenuOverTheWindowsClientAreaWhateverItsSize) {
  struct Case {
    ui::Point at;  // the release, from the window's top-left
    std::optional<ui::Size> window;
    bool menu;
  } cases[] = {
      {{30, 15}, std::nullopt, true},         {{70, 40}, std::nullopt, false},
      {{70, 40}, ui::Size{200, 150}, true},   {{198, 148}, ui::Size{200, 150}, true},
      {{199, 10}, ui::Size{200, 150}, false}, {{10, 149}, ui::Size{200, 150}, false},
      {{45, 22}, ui::Size{40, 20}, false},
  };
  LoggingForm* f = Make("framed");
  f->frameLine = true;
  f->popupMenu = new ui::PopupMenu(f);
  f->popupMenu->Add(f, "item");
  f->Show();
  for (const Case& c : cases) {
    const size_t before = desk.menus.size();
    const ui::Point screen{f->Left() + c.at.x, f->Top() + c.at.y};
    ui::input::MouseDown(*f, ui::MouseButton::Right, ui::ssRight, screen);
    ui::input::MouseUp(*f, ui::MouseButton::Right, 0, screen, c.window);
    app->RunPosted();
    EXPECT_EQ(desk.menus.size(), before + (c.menu ? 1 : 0))
        << c.at.x << "," << c.at.y << " in " << (c.window ? c.window->width : f->Width());
  }
}

TEST_F(Library, ALayoutRowNamesTheFieldALabelStandsForEvenOneMadeAfterIt) {
  using K = ui::ControlKind;
  auto* form = ui::NewForm<ui::Form>(app.get());
  const ui::ControlDesc rows[] = {
      {"SizeLabel", K::Label, "", 0, 0, 40, 20, -1, "Size", "SizeEdit"},
      {"Note", K::Label, "", 0, 30, 40, 20, -1, "Note"},
      {"SizeEdit", K::Edit, "", 50, 0, 40, 20, 0, "1"},
  };
  ui::BuildControls(*form, rows);
  EXPECT_EQ(form->Find<ui::Label>("SizeLabel")->focusControl, form->FindControl("SizeEdit"));
  EXPECT_EQ(form->Find<ui::Label>("Note")->focusControl, nullptr);

  // A row naming a control the table lacks, or a control that is no label, is an error.
  for (const ui::ControlDesc& wrong : {ui::ControlDesc{"Lost", K::Label, "", 0, 0, 9, 9, -1, "x", "Missing"},
                                       ui::ControlDesc{"Edit2", K::Edit, "", 0, 0, 9, 9, 1, "x", "SizeEdit"}}) {
    auto* other = ui::NewForm<ui::Form>(app.get());
    const ui::ControlDesc table[] = {rows[2], wrong};
    EXPECT_THROW(ui::BuildControls(*other, table), ui::Exception) << wrong.name;
  }
}

// A held press whose capture another window takes (a menu opened from the
// keyboard meanwhile) ends there: the control gets its release outside
// itself, and neither that nor the pointer's later release clicks it.
TEST_F(Library, APressWhoseCaptureIsTakenEndsWithoutAClick) {
  LoggingForm* f = Make("face");
  auto* face = new ui::Panel(f, *f);
  face->align = ui::Align::Client;
  face->OnClick = [this](auto*) { log.push_back("click"); };
  face->OnMouseUp = [this](auto*, ui::MouseButton, ui::ShiftState, int32_t x, int32_t y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  f->Show();
  log.clear();
  const ui::Point inside{f->Left() + 5, f->Top() + 5};
  ui::input::MouseDown(*f, ui::MouseButton::Left, ui::ssLeft, inside);
  ui::input::CaptureLost(*f);
  EXPECT_EQ(log, (std::vector<std::string>{"up -1,-1"}));
  ui::input::CaptureLost(*f);  // nothing held any more
  ui::input::MouseUp(*f, ui::MouseButton::Left, 0, inside);
  EXPECT_EQ(log, (std::vector<std::string>{"up -1,-1", "up 5,5"}));
  // Not taken, the same press clicks.
  log.clear();
  ui::input::MouseDown(*f, ui::MouseButton::Left, ui::ssLeft, inside);
  ui::input::MouseUp(*f, ui::MouseButton::Left, 0, inside);
  EXPECT_EQ(log, (std::vector<std::string>{"click", "up 5,5"}));
}

}  // namespace
}  // namespace zorplin::testing
