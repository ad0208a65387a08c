// The class library's own ordering rules, on plain forms.
#include <functional>
#include <string>
#include <vector>

#include "tests/dialog_fixture.h"
#include "tests/fixture.h"
#include "ui/exception.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/timer.h"

namespace zorplin::testing {
namespace {

// Records what value held when the creation handler ran: -1 means it never ran, 0 that it ran
// before the constructor finished, 42 that it ran afterwards.
class Probe : public ui::Form {
 public:
  explicit Probe(ui::Component* owner) : ui::Form(owner) {
    OnCreate = [this](ui::Component*) { seenAtCreate = value; };
    value = 42;  // set after the handler is bound; the handler must see it
  }
  int value = 0;
  int seenAtCreate = -1;
};

TEST_F(Family, CreationHandlerRunsAfterTheWholeConstructor) {
  Probe* plain = ui::NewForm<Probe>(app.get());
  EXPECT_EQ(plain->seenAtCreate, 42);
  Probe* main = app->CreateForm<Probe>();
  EXPECT_EQ(main->seenAtCreate, 42);
  EXPECT_EQ(app->MainForm(), main);
  EXPECT_EQ(desk.created, 0u);  // creation alone makes no native window
}

TEST_F(Family, ShowHandlerRunsBeforeEveryShowingReachesTheScreen) {
  auto* f = new ui::Form(app.get());
  int shows = 0;
  bool handleInShow = false, drawnInShow = true;
  f->OnShow = [&](ui::Component*) {
    ++shows;
    handleInShow = f->HandleAllocated();
    drawnInShow = desk.Window(*f)->shown;
    f->SetBounds(300 + shows, 200, 80, 30);
  };
  f->Show();
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(handleInShow);
  EXPECT_FALSE(drawnInShow);
  // The first showing reaches the desktop at once, where the handler put it.
  EXPECT_TRUE(Rec(*f).shown);
  EXPECT_EQ(PosOf(Rec(*f)), (Pos{301, 200}));
  // Later changes wait for the flush again.
  f->SetLeft(5);
  EXPECT_EQ(PosOf(Rec(*f)), (Pos{301, 200}));
  app->FlushDirty();
  EXPECT_EQ(PosOf(Rec(*f)), (Pos{5, 200}));

  f->Show();
  EXPECT_EQ(shows, 1);  // already visible
  f->Hide();
  app->FlushDirty();
  EXPECT_FALSE(Rec(*f).shown);
  f->Show();
  EXPECT_EQ(shows, 2);
  EXPECT_FALSE(drawnInShow);
  EXPECT_FALSE(Rec(*f).shown);  // showing again is batched like any change
  app->FlushDirty();
  EXPECT_EQ(PosOf(Rec(*f)), (Pos{302, 200}));
}

TEST_F(Family, NativeWindowIsCreatedOnceWhenFirstNeeded) {
  struct Case {
    const char* name;
    ui::FormPosition position;
    // Either trigger must create the window: showing the form, or measuring text on it while it is
    // still hidden.
    bool byShow;
    // Place right after creation. The 430,632 set beforehand survives only in Designed mode; the
    // default mode ends at 0,0 and centring is computed from the size.
    Pos at;
  } cases[] = {
      {"default place, measured", ui::FormPosition::DefaultPosOnly, false, {0, 0}},
      {"default place, shown", ui::FormPosition::DefaultPosOnly, true, {0, 0}},
      {"designed place, shown", ui::FormPosition::Designed, true, {430, 632}},
      // (1024 - 80) / 2, (768 - 30) / 2
      {"screen centre, measured", ui::FormPosition::ScreenCenter, false, {472, 369}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* f = new ui::Form(app.get());
    f->positionMode = c.position;
    f->SetBounds(430, 632, 80, 30);
    EXPECT_FALSE(f->HandleAllocated());
    uint64_t created = desk.created;
    if (c.byShow)
      f->Show();
    else
      f->TextWidth("OK");
    EXPECT_EQ(desk.created, created + 1);
    EXPECT_EQ(PosOf(*f), c.at);
    EXPECT_EQ(PosOf(Rec(*f)), c.at);
    EXPECT_EQ(Rec(*f).width, 80);
    // Once it exists, the form's place is its own again.
    f->SetBounds(430, 632, 80, 30);
    f->TextHeight("OK");
    f->Show();
    app->FlushDirty();
    EXPECT_EQ(desk.created, created + 1);
    EXPECT_EQ(PosOf(Rec(*f)), (Pos{430, 632}));
    ui::Destroy(f);
  }
}

// Release queues the freeing rather than doing it, so work posted earlier still finds the form
// alive and work posted later finds it gone. Work posted for the form itself is dropped with it.
TEST_F(Family, ReleaseFreesAfterTheWorkQueuedBeforeIt) {
  auto* f = new ui::Form(app.get());
  f->Show();
  bool gone = false;
  f->OnDestroy = [&](ui::Component*) { gone = true; };
  std::vector<std::string> order;
  app->Post(nullptr, [&] { order.push_back(gone ? "before: gone" : "before: alive"); });
  f->Release();
  f->Release();
  app->Post(nullptr, [&] { order.push_back(gone ? "after: gone" : "after: alive"); });
  app->Post(f, [&] { order.push_back("work for the freed form"); });
  EXPECT_FALSE(gone);
  EXPECT_EQ(desk.NativeWindowCount(), 1u);
  desk.Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"before: alive", "after: gone"}));
  EXPECT_EQ(desk.NativeWindowCount(), 0u);
  // Release was called twice, yet the window is destroyed once.
  EXPECT_EQ(desk.destroyed, 1u);
}

TEST_F(Family, CloseAsksTheQueryThenTheCloseHandler) {
  struct Case {
    const char* name;
    bool allow;
    ui::CloseAction action;
    // For Free the window is still shown straight after the request, as the freeing waits for the
    // pump; Released() already reports it.
    bool closeRan, visible, released;
  } cases[] = {
      {"refused", false, ui::CloseAction::Free, false, true, false},
      {"hidden by default", true, ui::CloseAction::Hide, true, false, false},
      {"freed", true, ui::CloseAction::Free, true, true, true},
      {"kept", true, ui::CloseAction::None, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* f = new ui::Form(app.get());
    f->Show();
    bool closeRan = false;
    // A refusal here stops the sequence, so OnClose does not run and the action in the table goes
    // unused.
    f->OnCloseQuery = [&](ui::Component*, bool& can) { can = c.allow; };
    f->OnClose = [&](ui::Component*, ui::CloseAction& a) {
      closeRan = true;
      // The handler starts from Hide, which is therefore what a close does when the handler
      // changes nothing.
      EXPECT_EQ(a, ui::CloseAction::Hide);
      a = c.action;
    };
    desk.RequestClose(*f);
    EXPECT_EQ(closeRan, c.closeRan);
    EXPECT_EQ(Rec(*f).shown, c.visible);
    EXPECT_EQ(f->Released(), c.released);
    EXPECT_FALSE(app->Terminated());
    // A released form is freed by the pump below; the others must be destroyed by hand, or their
    // windows would remain in the final count.
    if (!c.released) ui::Destroy(f);
    desk.Pump();
  }
  EXPECT_EQ(desk.NativeWindowCount(), 0u);
}

TEST_F(Family, OpenMenuKeepsTimersTickingAndRunsTheChoiceAfterwards) {
  auto* f = new ui::Form(app.get());
  auto* timer = new ui::Timer(f);
  int ticks = 0;
  timer->OnTimer = [&](ui::Component*) { ++ticks; };
  timer->SetInterval(100);
  auto* menu = new ui::PopupMenu(f);
  ui::MenuItem* item = menu->Add(f, "Item");
  int ticksAtClick = -1;
  item->OnClick = [&](ui::Component*) { ticksAtClick = ticks; };

  desk.ChooseNext("Item", 350);
  menu->Popup(10, 20);
  EXPECT_EQ(ticks, 3);          // at 100, 200 and 300 ms, while open
  EXPECT_EQ(ticksAtClick, -1);  // the choice waits for the loop
  desk.Pump();
  EXPECT_EQ(ticksAtClick, 3);
  ASSERT_EQ(desk.menus.size(), 1u);
  EXPECT_EQ(desk.menus[0].at, (ui::Point{10, 20}));
  EXPECT_EQ(desk.menus[0].chosen, 0);
  // Time goes from 350 to 450 ms, so the fourth tick comes at 400: the timer kept its rhythm
  // through the menu.
  desk.Advance(100);
  EXPECT_EQ(ticks, 4);
  timer->SetEnabled(false);
  EXPECT_FALSE(desk.TimerArmed(*timer));
}

TEST_F(Family, HandlerExceptionIsShownInTheStandardBoxAndTheProgramGoesOn) {
  app->title = "Zorplin Probe";  // the caption comes from the title
  auto* f = new ui::Form(app.get());
  f->keyPreview = true;
  auto* timer = new ui::Timer(f);
  auto* menu = new ui::PopupMenu(f);
  ui::MenuItem* item = menu->Add(f, "Item");
  int calls = 0;
  // Counts the call before throwing, so a handler that ran can be told from one that was skipped.
  // The text thrown equals the case name and must come back as the box text.
  auto fail = [&](const char* what) {
    ++calls;
    throw ui::Exception(what);
  };
  f->OnMouseDown = [&](auto*, auto, auto, auto, auto) { fail("mouse"); };
  f->OnKeyDown = [&](auto*, auto&, auto) { fail("key"); };
  timer->OnTimer = [&](auto*) { fail("timer"); };
  item->OnClick = [&](auto*) { fail("menu"); };
  f->OnShow = [&](auto*) { fail("show"); };

  struct Case {
    const char* what;
    std::function<void()> fire;
  } cases[] = {
      {"show",
       [&] {
         // Show on a visible form does not run the handler, so the form is hidden first. This case
         // comes first and leaves the form visible for the later ones.
         f->Hide();
         f->Show();
       }},
      {"mouse",
       [&] {
         desk.Press(*f, ui::MouseButton::Left, 0, {5, 5});
       }},
      {"key", [&] { desk.Key(*f, 'A'); }},
      {"timer", [&] { desk.Advance(1000); }},
      {"menu",
       [&] {
         desk.ChooseNext("Item");
         menu->Popup(0, 0);
         desk.Pump();
       }},
  };
  // Kept off except in its own case, so simulated time passing elsewhere cannot add calls or
  // boxes.
  timer->SetEnabled(false);
  timer->SetInterval(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "timer") timer->SetEnabled(true);
    for (int round = 0; round < 2; ++round) {  // and again: nothing was left broken
      size_t boxes = desk.boxes.size();
      int before = calls;
      c.fire();
      EXPECT_EQ(calls, before + 1);
      ASSERT_EQ(desk.boxes.size(), boxes + 1);
      EXPECT_EQ(desk.boxes.back().caption, "Zorplin Probe");
      EXPECT_EQ(desk.boxes.back().text, c.what);
      EXPECT_EQ(desk.boxes.back().icon, ui::BoxIcon::Error);
    }
    timer->SetEnabled(false);
  }
  // The window that failed in its show handler is shown all the same.
  app->FlushDirty();
  EXPECT_TRUE(Rec(*f).shown);
}

TEST_F(Family, DialogWithoutRoomForItsWindowLeavesInputToTheFamily) {
  Start();
  MakeClones(2);
  // With the cap at the present count there is no room for one more native window, so showing the
  // dialog fails.
  app->windowCap = app->LiveWindows();
  Choose(*parent, kOptions);
  ASSERT_EQ(desk.boxes.size(), 1u);  // the failed showing is reported
  EXPECT_EQ(desk.boxes[0].icon, ui::BoxIcon::Error);
  EXPECT_EQ(app->ModalForm(), nullptr);
  // Had the modal state been left behind, the click and key below would be blocked and make no
  // clones.
  EXPECT_EQ(desk.modal, nullptr);

  app->windowCap = app->LiveWindows() + 10;
  desk.Click(*parent);
  EXPECT_EQ(parent->CloneCount(), 3u);
  desk.Key(Clone(0), ui::VK_SPACE);
  EXPECT_EQ(parent->CloneCount(), 4u);
  // And a dialog opens and ends as before.
  desk.Then([&] { desk.CloseDialog(); });
  Choose(Clone(1), kOptions);
  // The queued step was used up, which shows that the dialog really opened and its loop ran.
  EXPECT_TRUE(desk.steps.empty());
  EXPECT_EQ(app->ModalForm(), nullptr);
  EXPECT_EQ(desk.boxes.size(), 1u);
}

TEST_F(Family, ANewApplicationStartsWithNothingOfTheLastOne) {
  Start();
  // Static, so the image outlives the application that is given its address.
  static const ui::CursorImage kImage{1, 1, 0, 0, nullptr};
  app->screen.SetCursor(77, &kImage);
  desk.Click(*parent);  // the parent took the last press
  ASSERT_EQ(app->LastFocused(), parent);
  desk.Then([&] {
    // While the old application shows a dialog, a new one is made behind it.
    EXPECT_NE(app->ModalForm(), nullptr);
    desk.CloseDialog();
  });
  Choose(*parent, kOptions);

  Restart();
  // Cursor 77, the last focus and a modal form were all set under the old application, so state
  // shared between applications would show here.
  EXPECT_EQ(app->screen.Cursor(77), nullptr);
  EXPECT_EQ(app->LastFocused(), nullptr);
  EXPECT_EQ(app->ModalForm(), nullptr);
}

}  // namespace
}  // namespace zorplin::testing
