/*
 * Builds the About dialog from a table of control rows and runs it modally for the main form.
 * BuildControls makes the controls and fills the pointer fields, so styling, fonts, click handlers
 * and captions can only follow it. The eight buttons carry nothing but a modal result, which
 * ShowModal hands back to AboutMenuClick. That method opens help, if asked to, once the dialog is
 * gone.
 */
#include "info/about_form.h"

#include <string>

#include "family/main_form.h"
#include "resources/dialog_forms.h"
#include "ui/desktop.h"
#include "ui/dialog.h"

namespace zorplin {

namespace {

// Ignores the description, so a K::Custom row in kLayout becomes a TURLLabel whatever its name.
// The form is both owner and parent.
ui::Control* MakeCustom(const ui::ControlDesc&, ui::Form& form) { return new TURLLabel(&form, form); }

// Automatic sizing is off so that the label keeps the box given in kLayout; the text is then
// centred in that box rather than the box shrinking to the text.
void CentreFixed(ui::Label& l) {
  l.alignment = ui::Alignment::Center;
  l.layout = ui::TextLayout::Center;
  l.autoSize = false;
  l.transparent = true;
}

using K = ui::ControlKind;
using T = TAboutForm;

// One row per control (name, kind, container, place at 120 pixels per inch,
// tab order, text; the field that keeps it), in the order the controls are
// made, which is also their stacking.
constexpr ui::ControlRow<T> kLayout[] = {
    {{"Bevel1", K::Bevel, "", 8, 4, 306, 149, -1, ""}, ui::Into<&T::Bevel1>},
    {{"CountLabel", K::Label, "", 12, 121, 297, 24, -1, ""}, ui::Into<&T::CountLabel>},
    {{"InfoLabel", K::Label, "", 12, 12, 298, 37, -1, ""}, ui::Into<&T::InfoLabel>},
    {{"Bevel2", K::Bevel, "", 16, 48, 289, 7, -1, ""}, ui::Into<&T::Bevel2>},
    {{"Bevel3", K::Bevel, "", 16, 107, 289, 7, -1, ""}, ui::Into<&T::Bevel3>},
    {{"CopyURLLabel", K::Custom, "", 16, 58, 289, 49, -1, ""}, ui::Into<&T::CopyURLLabel>},
    {{"Help3Button", K::Button, "", 215, 163, 75, 25, 4, "Help"}, ui::Into<&T::Help3Button>},
    {{"OK2Button", K::Button, "", 179, 178, 75, 25, 3, "OK"}, ui::Into<&T::OK2Button>},
    {{"OK4Button", K::Button, "", 97, 172, 75, 25, 5, "OK"}, ui::Into<&T::OK4Button>},
    {{"OK3Button", K::Button, "", 29, 188, 75, 25, 6, "OK"}, ui::Into<&T::OK3Button>},
    {{"Help2Button", K::Button, "", 161, 192, 75, 25, 2, "Help"}, ui::Into<&T::Help2Button>},
    {{"OK1Button", K::Button, "", 205, 200, 75, 25, 0, "OK"}, ui::Into<&T::OK1Button>},
    {{"Help4Button", K::Button, "", 77, 200, 75, 25, 1, "Help"}, ui::Into<&T::Help4Button>},
    {{"Help1Button", K::Button, "", 17, 168, 75, 25, 7, "Help"}, ui::Into<&T::Help1Button>},
};

}  // namespace

TAboutForm::TAboutForm(ui::Component* owner) : ui::Form(owner) {
  // The form description.
  SetName("AboutForm");
  ui::DescribeDialog(*this, res::kAboutCaption, res::kAboutClientWidth, res::kAboutClientHeight);
  // The pointer fields are null until this call. Each row's ui::Into names the field that receives
  // its control.
  ui::BuildControls(*this, kLayout, MakeCustom);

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
  // The caption set below is two lines of text, not something the shell could open, so the label's
  // own press action stays off and the click handler builds the link instead.
  CopyURLLabel->Executable = false;
  CopyURLLabel->OnClick = [this](auto* s) { CopyURLLabelClick(s); };
  // No button has a click handler; the modal result alone tells AboutMenuClick which kind was
  // pressed.
  for (ui::Button* b : {OK1Button, OK2Button, OK3Button, OK4Button}) b->modalResult = ui::mrOk;
  for (ui::Button* b : {Help1Button, Help2Button, Help3Button, Help4Button}) b->modalResult = ui::mrHelp;

  // The constructor's own steps.
  InfoLabel->SetCaption(std::string(res::kAboutVersion));
  CopyURLLabel->SetCaption(std::string(res::kMakerNotice) + "\n" + std::string(res::kMakerAddress));
  // One more than CloneCount is shown: with no clones the prefix is followed by 1, with three by
  // 4.
  CountLabel->SetCaption(std::string(res::kCountPrefix) + std::to_string(MainForm().CloneCount() + 1));
}

// Uses the address constant rather than the label's caption, which also holds the notice line.
void TAboutForm::CopyURLLabelClick(ui::Component*) {
  ui::desktop::ShellExecute("", "mailto:" + std::string(res::kMakerAddress), "", "", ui::desktop::SW_SHOWNORMAL);
}

void TMainForm::AboutMenuClick(ui::Component* sender) {
  // Destroyed before the result is acted on, whatever the result.
  bool help;
  {
    ui::DialogPtr<TAboutForm> about(ui::NewForm<TAboutForm>(this));
    about->helpFile = helpFile;
    // Reduced to a bool inside the block, because the dialog can't be asked once its pointer
    // leaves scope.
    help = about->ShowModal() == ui::mrHelp;
  }
  if (help) HelpMenuClick(sender);
}

}  // namespace zorplin
