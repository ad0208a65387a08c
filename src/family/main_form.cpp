#include "family/main_form.h"

#include <utility>

#include "family/button_window.h"
#include "family/clone_form.h"
#include "ui/application.h"

namespace zorplin {

namespace {

using M = MenuItemDesc<TMainForm>;
using T = TMainForm;

constexpr M kPopupMenu[] = {
    {"ShuffleMenu", res::kShuffleItem, true, &T::ShuffleMenu, &T::ShuffleMenuClick},
    {"AutoShuffleMenu", res::kAutoShuffleItem, true, &T::AutoShuffleMenu, &T::AutoShuffleMenuClick},
    {"OptionMenu", res::kOptionItem, true, &T::OptionMenu, &T::OptionMenuClick},
    {"AboutMenu", res::kAboutItem, true, &T::AboutMenu, &T::AboutMenuClick},
    {"HelpMenu", res::kHelpItem, true, &T::HelpMenu, &T::HelpMenuClick},
    {"Sep0", res::kSeparatorItem, true, &T::Sep0, nullptr},
    {"MinimizeMenu", res::kHideAllItem, true, &T::MinimizeMenu, &T::HideMenuClick},
    {"CloseMenu", res::kCloseAllItem, true, &T::CloseMenu, &T::CloseMenuClick},
};

// The tray icon's menu; the find-the-parent and close-all items show only with
// Shift (tray.cpp).
constexpr M kTaskMenu[] = {
    {"DetectMenu", res::kDetectItem, false, &T::DetectMenu, &T::DetectMenuClick},
    {"ShuffleTaskMenu", res::kShuffleItem, true, &T::ShuffleTaskMenu, &T::ShuffleMenuClick},
    {"AutoShuffleTaskMenu", res::kAutoShuffleItem, true, &T::AutoShuffleTaskMenu, &T::AutoShuffleTaskMenuClick},
    {"OptionTaskMenu", res::kOptionItem, true, &T::OptionTaskMenu, &T::OptionMenuClick},
    {"AboutTaskMenu", res::kAboutItem, true, &T::AboutTaskMenu, &T::AboutMenuClick},
    {"HelpTaskMenu", res::kHelpItem, true, &T::HelpTaskMenu, &T::HelpMenuClick},
    {"Sep1", res::kSeparatorItem, true, &T::Sep1, nullptr},
    {"HideTaskMenu", res::kHideAllItem, true, &T::HideTaskMenu, &T::HideMenuClick},
    {"CloseTaskMenu", res::kCloseAllItem, false, &T::CloseTaskMenu, &T::CloseMenuClick},
};

}  // namespace

TMainForm& MainForm() { return static_cast<TMainForm&>(*ui::App().MainForm()); }

TMainForm::TMainForm(ui::Component* owner, Files files) : ui::Form(owner) {
  // The form description.
  SetName("MainForm");
  DescribeButtonWindow(*this, res::kMainCaption);
  SetWidth(res::kMainDesignClientWidth + 2 * FrameWidth());
  SetHeight(res::kMainDesignClientHeight + 2 * FrameWidth());

  MakeFaceAndMenu(*this);
  PopupMenu->OnPopup = [this](auto* s) { PopupMenuPopup(s); };
  BuildMenu(*this, *PopupMenu, kPopupMenu);

  BlinkTimer = new ui::Timer(this);
  BlinkTimer->SetName("BlinkTimer");
  BlinkTimer->OnTimer = [this](auto* s) { BlinkTimerTimer(s); };
  BlinkTimer->SetEnabled(false);
  BlinkTimer->SetInterval(150);

  TaskMenu = new ui::PopupMenu(this);
  TaskMenu->SetName("TaskMenu");
  TaskMenu->OnPopup = [this](auto* s) { PopupMenuPopup(s); };
  BuildMenu(*this, *TaskMenu, kTaskMenu);

  ShuffleTimer = new ui::Timer(this);
  ShuffleTimer->SetName("ShuffleTimer");
  ShuffleTimer->OnTimer = [this](auto* s) { ShuffleTimerTimer(s); };
  ShuffleTimer->SetEnabled(false);
  ShuffleTimer->SetInterval(10000);

  OnCreate = [this](auto* s) { FormCreate(s); };
  OnShow = [this](auto* s) { FormShow(s); };
  OnClose = [this](auto* s, auto& a) { FormClose(s, a); };
  OnDestroy = [this](auto* s) { FormDestroy(s); };
  OnKeyDown = [this](auto* s, auto& k, auto sh) { FormKeyDown(s, k, sh); };

  // The constructor's own steps.
  SetWidth(50);
  SetHeight(25);
  IniFileName = std::move(files.iniFile);
  helpFile = std::move(files.helpFile);
  SizeOption = 0;
  Increment = 1;
  Leave = false;
}

void TMainForm::FormCreate(ui::Component*) {
  Clones = std::make_unique<std::vector<TCloneForm*>>();
  // The record names the window, so it exists from here on, at the screen's
  // top-left.
  FillTrayIconData();
  ui::ShellNotifyIcon(ui::NIM_ADD, TrayIconData);
  LoadSettings();
  PlaceRandomly(*this);
}

void TMainForm::FormShow(ui::Component* sender) {
  CommandLineHelp(sender);
  // There is no application window to hide again on this desktop: the button
  // windows themselves keep out of the taskbar.
}

void TMainForm::FormClose(ui::Component*, ui::CloseAction&) {
  // Releasing every clone in list order, then emptying the list, is what
  // removing position 0 until none is left does, in linear time.
  if (!Clones) return;
  for (TCloneForm* clone : *Clones) clone->Release();
  Clones->clear();
}

void TMainForm::FormDestroy(ui::Component*) {
  Clones.reset();
  ui::ShellNotifyIcon(ui::NIM_DELETE, TrayIconData);
  SaveSettings();
}

// LoadSettings and SaveSettings are in settings/settings.cpp, OptionMenuClick
// in settings/option_form.cpp, AboutMenuClick in
// info/about_form.cpp, HelpMenuClick and the command-line help in info/help.cpp.

}  // namespace zorplin
