#include "family/clone_form.h"

#include <array>

#include "family/button_window.h"
#include "family/main_form.h"

namespace zorplin {

namespace {

using B = MenuBinding<TCloneForm>;

constexpr std::array<B, 9> kPopupBindings{{
    {&TCloneForm::DetectMenu, &TCloneForm::DetectMenuClick},
    {&TCloneForm::ShuffleMenu, &TCloneForm::ShuffleMenuClick},
    {&TCloneForm::AutoShuffleMenu, &TCloneForm::AutoShuffleMenuClick},
    {&TCloneForm::OptionMenu, &TCloneForm::OptionMenuClick},
    {&TCloneForm::AboutMenu, &TCloneForm::AboutMenuClick},
    {&TCloneForm::HelpMenu, &TCloneForm::HelpMenuClick},
    {&TCloneForm::Sep1, nullptr},
    {&TCloneForm::HideMenu, &TCloneForm::HideMenuClick},
    {&TCloneForm::CloseMenu, &TCloneForm::CloseMenuClick},
}};

}  // namespace

TCloneForm::TCloneForm(ui::Component* owner) : ui::Form(owner) {
  SetName("CloneForm");
  DescribeButtonWindow(*this, res::kCloneCaption);
  // The window does not exist yet, so these stand until it is first needed.
  SetBounds(res::kCloneDesignLeft, res::kCloneDesignTop, res::kCloneDesignClientWidth + 2 * FrameWidth(),
            res::kCloneDesignClientHeight + 2 * FrameWidth());

  MakeFaceAndMenu(*this);
  BuildMenu(*this, *PopupMenu, res::kClonePopupMenu, kPopupBindings);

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
  AutoShuffleMenu->checked = parent.AutoShuffleMenu->checked;
}

void TCloneForm::DetectMenuClick(ui::Component* sender) { MainForm().DetectMenuClick(sender); }
void TCloneForm::ShuffleMenuClick(ui::Component*) { MainForm().ShuffleAll(); }
void TCloneForm::AutoShuffleMenuClick(ui::Component* sender) { MainForm().AutoShuffleMenuClick(sender); }
void TCloneForm::OptionMenuClick(ui::Component* sender) { MainForm().OptionMenuClick(sender); }
void TCloneForm::AboutMenuClick(ui::Component* sender) { MainForm().AboutMenuClick(sender); }
void TCloneForm::HelpMenuClick(ui::Component* sender) { MainForm().HelpMenuClick(sender); }
void TCloneForm::HideMenuClick(ui::Component* sender) { MainForm().HideMenuClick(sender); }

}  // namespace zorplin
