#include "info/about_form.h"

#include <string>

#include "family/main_form.h"
#include "resources/dialog_forms.h"
#include "ui/desktop.h"
#include "ui/dialog.h"

namespace zorplin {

namespace {

ui::Control* MakeCustom(const ui::ControlDesc&, ui::Form& form) { return new TURLLabel(&form, form); }

void CentreFixed(ui::Label& l) {
  l.alignment = ui::Alignment::Center;
  l.layout = ui::TextLayout::Center;
  l.autoSize = false;
  l.transparent = true;
}

}  // namespace

TAboutForm::TAboutForm(ui::Component* owner) : ui::Form(owner) {
  // The form description.
  SetName("AboutForm");
  ui::DescribeDialog(*this, res::kAboutCaption, res::kAboutClientWidth, res::kAboutClientHeight);
  ui::BuildControls(*this, res::kAboutLayout, MakeCustom);
  ui::Bind(*this, InfoLabel, "InfoLabel");
  ui::Bind(*this, Bevel1, "Bevel1");
  ui::Bind(*this, OK3Button, "OK3Button");
  ui::Bind(*this, OK4Button, "OK4Button");
  ui::Bind(*this, Help3Button, "Help3Button");
  ui::Bind(*this, OK2Button, "OK2Button");
  ui::Bind(*this, Help2Button, "Help2Button");
  ui::Bind(*this, Bevel2, "Bevel2");
  ui::Bind(*this, CountLabel, "CountLabel");
  ui::Bind(*this, OK1Button, "OK1Button");
  ui::Bind(*this, Help4Button, "Help4Button");
  ui::Bind(*this, Help1Button, "Help1Button");
  ui::Bind(*this, Bevel3, "Bevel3");
  ui::Bind(*this, CopyURLLabel, "CopyURLLabel");

  Bevel2->shape = ui::BevelShape::BottomLine;
  Bevel3->shape = ui::BevelShape::BottomLine;
  CentreFixed(*CountLabel);
  CentreFixed(*InfoLabel);
  ui::Font info;
  info.SetName(std::string(res::kInfoFontName));
  info.charset = ui::DEFAULT_CHARSET;
  info.color = ui::clWindowText;
  info.SetHeight(res::kInfoFontHeight, ui::kDesignPixelsPerInch);
  InfoLabel->SetFont(info);
  CentreFixed(*CopyURLLabel);
  CopyURLLabel->Executable = false;
  CopyURLLabel->OnClick = [this](auto* s) { CopyURLLabelClick(s); };
  for (ui::Button* b : {OK1Button, OK2Button, OK3Button, OK4Button}) b->modalResult = ui::mrOk;
  for (ui::Button* b : {Help1Button, Help2Button, Help3Button, Help4Button}) b->modalResult = ui::mrHelp;

  // The constructor's own steps.
  InfoLabel->SetCaption(std::string(res::kAboutVersion));
  CopyURLLabel->SetCaption(std::string(res::kMakerNotice) + "\n" + std::string(res::kMakerAddress));
  CountLabel->SetCaption(std::string(res::kCountPrefix) + std::to_string(MainForm().CloneCount() + 1));
}

void TAboutForm::CopyURLLabelClick(ui::Component*) {
  ui::desktop::ShellExecute("", "mailto:" + std::string(res::kMakerAddress), "", "", ui::desktop::SW_SHOWNORMAL);
}

void TMainForm::AboutMenuClick(ui::Component* sender) {
  // Destroyed before the result is acted on, whatever the result.
  bool help;
  {
    ui::DialogPtr<TAboutForm> about(ui::NewForm<TAboutForm>(this));
    about->helpFile = helpFile;
    help = about->ShowModal() == ui::mrHelp;
  }
  if (help) HelpMenuClick(sender);
}

}  // namespace zorplin
