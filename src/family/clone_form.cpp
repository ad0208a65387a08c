#include "family/clone_form.h"

#include "family/button_window.h"
#include "family/main_form.h"

namespace zorplin {

namespace {

using M = MenuItemDesc<TCloneForm>;
using T = TCloneForm;

constexpr M kPopupMenu[] = {
    {"DetectMenu", res::kDetectItem, true, &T::DetectMenu, &T::DetectMenuClick},
    {"ShuffleMenu", res::kShuffleItem, true, &T::ShuffleMenu, &T::ShuffleMenuClick},
    {"AutoShuffleMenu", res::kAutoShuffleItem, true, &T::AutoShuffleMenu, &T::AutoShuffleMenuClick},
    {"OptionMenu", res::kOptionItem, true, &T::OptionMenu, &T::OptionMenuClick},
    {"AboutMenu", res::kAboutItem, true, &T::AboutMenu, &T::AboutMenuClick},
    {"HelpMenu", res::kHelpItem, true, &T::HelpMenu, &T::HelpMenuClick},
    {"Sep1", res::kSeparatorItem, true, &T::Sep1, nullptr},
    {"HideMenu", res::kHideAllItem, true, &T::HideMenu, &T::HideMenuClick},
    {"CloseMenu", res::kCloseThisItem, true, &T::CloseMenu, &T::CloseMenuClick},
};

}  // namespace

TCloneForm::TCloneForm(ui::Component* owner) : ui::Form(owner) {
  SetName("CloneForm");
  DescribeButtonWindow(*this, res::kCloneCaption);
  // The window does not exist yet, so these stand until it is first needed.
  SetBounds(res::kCloneDesignLeft, res::kCloneDesignTop, res::kCloneDesignClientWidth + 2 * FrameWidth(),
            res::kCloneDesignClientHeight + 2 * FrameWidth());

  MakeFaceAndMenu(*this);
  PopupMenu->OnPopup = [this](auto*) { NeedMenu(); };

  OnShow = [this](auto* s) { FormShow(s); };
  OnCloseQuery = [this](auto* s, bool& c) { FormCloseQuery(s, c); };
  OnKeyDown = [this](auto* s, auto& k, auto sh) { FormKeyDown(s, k, sh); };

  SetWidth(50);
  SetHeight(25);
  helpFile = MainForm().helpFile;
}

void TCloneForm::FormShow(ui::Component*) {
  TMainForm& parent = MainForm();
  parent.PlaceRandomly(*this);
  if (AutoShuffleMenu != nullptr) AutoShuffleMenu->checked = parent.AutoShuffleMenu->checked;
}

void TCloneForm::NeedMenu() {
  if (!PopupMenu->items.empty()) return;
  BuildMenu(*this, *PopupMenu, kPopupMenu);
  AutoShuffleMenu->checked = MainForm().AutoShuffleMenu->checked;
}

void TCloneForm::DetectMenuClick(ui::Component* sender) { MainForm().DetectMenuClick(sender); }
void TCloneForm::ShuffleMenuClick(ui::Component*) { MainForm().ShuffleAll(); }
void TCloneForm::AutoShuffleMenuClick(ui::Component* sender) { MainForm().AutoShuffleMenuClick(sender); }
void TCloneForm::OptionMenuClick(ui::Component* sender) { MainForm().OptionMenuClick(sender); }
void TCloneForm::AboutMenuClick(ui::Component* sender) { MainForm().AboutMenuClick(sender); }
void TCloneForm::HelpMenuClick(ui::Component* sender) { MainForm().HelpMenuClick(sender); }
void TCloneForm::HideMenuClick(ui::Component* sender) { MainForm().HideMenuClick(sender); }

}  // namespace zorplin
