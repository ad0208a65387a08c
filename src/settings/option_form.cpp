#include "settings/option_form.h"

#include "family/clone_form.h"
#include "family/main_form.h"
#include "resources/dialog_forms.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/dialog.h"

namespace zorplin {

namespace {

// The memo previews the face font no larger than this.
constexpr int32_t kPreviewMaxPoints = 14;

ui::Font Preview(ui::Font f) {
  if (f.size > kPreviewMaxPoints) f.size = kPreviewMaxPoints;
  return f;
}

void Range(ui::UpDown& u, ui::Edit& e, int32_t min, int32_t max, int32_t position) {
  u.min = min;
  u.max = max;
  u.SetPosition(position);
  u.Associate(&e);
}

}  // namespace

TOptionForm::TOptionForm(ui::Component* owner) : ui::Form(owner) {
  Describe();
  SetInitialValues();
}

void TOptionForm::BindControls() {
  ui::Bind(*this, ButtonGroupBox, "ButtonGroupBox");
  ui::Bind(*this, EditPanel, "EditPanel");
  ui::Bind(*this, TextMemo, "TextMemo");
  ui::Bind(*this, ColorButton, "ColorButton");
  ui::Bind(*this, FontButton, "FontButton");
  ui::Bind(*this, SizeGroupBox, "SizeGroupBox");
  ui::Bind(*this, TextSizeRadioButton, "TextSizeRadioButton");
  ui::Bind(*this, SizeXYRadioButton, "SizeXYRadioButton");
  ui::Bind(*this, RandomRadioButton, "RandomRadioButton");
  ui::Bind(*this, YLabel, "YLabel");
  ui::Bind(*this, YEdit, "YEdit");
  ui::Bind(*this, YUpDown, "YUpDown");
  ui::Bind(*this, XLabel, "XLabel");
  ui::Bind(*this, XEdit, "XEdit");
  ui::Bind(*this, XUpDown, "XUpDown");
  ui::Bind(*this, OtherGroupBox, "OtherGroupBox");
  ui::Bind(*this, IncLabel, "IncLabel");
  ui::Bind(*this, IncEdit, "IncEdit");
  ui::Bind(*this, IncUpDown, "IncUpDown");
  ui::Bind(*this, LeaveCheckBox, "LeaveCheckBox");
  ui::Bind(*this, Bevel1, "Bevel1");
  ui::Bind(*this, ShuffleCheckBox, "ShuffleCheckBox");
  ui::Bind(*this, ShuffleEdit, "ShuffleEdit");
  ui::Bind(*this, ShuffleUpDown, "ShuffleUpDown");
  ui::Bind(*this, Label1, "Label1");
  ui::Bind(*this, OkButton, "OkButton");
  ui::Bind(*this, CancelButton, "CancelButton");
  ui::Bind(*this, HelpButton, "HelpButton");
}

void TOptionForm::Describe() {
  SetName("OptionForm");
  ui::DescribeDialog(*this, res::kOptionCaption, res::kOptionClientWidth, res::kOptionClientHeight);
  borderStyle = ui::BorderStyle::Single;
  helpContext = res::kOptionHelpContext;
  ui::BuildControls(*this, res::kOptionLayout);
  BindControls();

  ButtonGroupBox->SetColor(ui::clBtnFace);
  EditPanel->singleBorder = true;
  EditPanel->SetBevelOuter(ui::Bevel::Raised);
  EditPanel->bevelInner = ui::Bevel::Raised;
  EditPanel->bevelWidth = 2;
  TextMemo->alignment = ui::Alignment::Center;
  TextMemo->border = false;
  TextMemo->wordWrap = false;
  TextMemo->wantReturns = false;
  IncLabel->autoSize = true;
  IncLabel->AdjustSize();
  Bevel1->shape = ui::BevelShape::BottomLine;
  Range(*YUpDown, *YEdit, 25, 1000, 25);
  Range(*XUpDown, *XEdit, 25, 1000, 25);
  Range(*IncUpDown, *IncEdit, 1, 20, 1);
  Range(*ShuffleUpDown, *ShuffleEdit, 1, 7200, 30);
  OkButton->isDefault = true;
  OkButton->modalResult = ui::mrOk;
  CancelButton->isCancel = true;
  CancelButton->modalResult = ui::mrCancel;
  // Selected in the description, before any handler is bound.
  TextSizeRadioButton->SetChecked(true);

  FontDialog = new ui::FontDialog(this);
  FontDialog->SetName("FontDialog");
  ColorDialog = new ui::ColorDialog(this);
  ColorDialog->SetName("ColorDialog");

  OnShow = [this](auto* s) { FormShow(s); };
  ColorButton->OnClick = [this](auto* s) { ColorButtonClick(s); };
  FontButton->OnClick = [this](auto* s) { FontButtonClick(s); };
  for (ui::RadioButton* r : {TextSizeRadioButton, SizeXYRadioButton, RandomRadioButton})
    r->OnClick = [this](auto* s) { SizeXYRadioButtonClick(s); };
  ShuffleCheckBox->OnClick = [this](auto* s) { ShuffleCheckBoxClick(s); };
  OkButton->OnClick = [this](auto* s) { OkButtonClick(s); };
  HelpButton->OnClick = [this](auto* s) { HelpButtonClick(s); };
  SetActiveControl(TextMemo);
}

void TOptionForm::SetInitialValues() {
  TMainForm& parent = MainForm();
  TextMemo->SetText(parent.Button->Caption());
  TextMemo->SetColor(parent.GetColor());
  TextMemo->SetFont(Preview(parent.GetFont()));
  FontDialog->font = parent.GetFont();
  ColorDialog->color = parent.GetColor();
  IncUpDown->SetPosition(parent.Increment);
  LeaveCheckBox->SetChecked(parent.Leave);
  ShuffleCheckBox->SetChecked(parent.ShuffleTimer->Enabled());
  ShuffleUpDown->SetPosition(static_cast<int32_t>(parent.ShuffleTimer->Interval() / 1000));
  SizeXYRadioButtonClick(this);
  ShuffleCheckBoxClick(this);
  switch (parent.SizeOption) {
    case 0: TextSizeRadioButton->SetChecked(true); break;
    case 1: SizeXYRadioButton->SetChecked(true); break;
    case 2: RandomRadioButton->SetChecked(true); break;
    default: break;  // the description's selection stays
  }
}

void TOptionForm::FormShow(ui::Component*) { TextMemo->SelectAll(); }

void TOptionForm::ColorButtonClick(ui::Component*) {
  if (ColorDialog->Execute()) TextMemo->SetColor(ColorDialog->color);
}

void TOptionForm::FontButtonClick(ui::Component*) {
  if (FontDialog->Execute()) TextMemo->SetFont(Preview(FontDialog->font));
}

void TOptionForm::SizeXYRadioButtonClick(ui::Component*) {
  bool fixed = SizeXYRadioButton->Checked();
  for (ui::Control* c : std::initializer_list<ui::Control*>{XLabel, YLabel, XUpDown, YUpDown, XEdit, YEdit})
    c->SetEnabled(fixed);
  ui::Color field = fixed ? ui::clWindow : SizeGroupBox->GetColor();
  XEdit->SetColor(field);
  YEdit->SetColor(field);
  TMainForm& parent = MainForm();
  XUpDown->SetPosition(parent.Width());
  YUpDown->SetPosition(parent.Height());
}

void TOptionForm::ShuffleCheckBoxClick(ui::Component*) {
  bool on = ShuffleCheckBox->Checked();
  ShuffleEdit->SetColor(on ? ui::clWindow : OtherGroupBox->GetColor());
  ShuffleEdit->SetEnabled(on);
  ShuffleUpDown->SetEnabled(on);
}

void TOptionForm::OkButtonClick(ui::Component*) {
  TMainForm& parent = MainForm();
  parent.SizeOption = SizeXYRadioButton->Checked() ? 1 : RandomRadioButton->Checked() ? 2 : 0;
  if (SizeXYRadioButton->Checked()) {
    parent.SetWidth(XUpDown->Position());
    parent.SetHeight(YUpDown->Position());
  }
  parent.Increment = IncUpDown->Position();
  parent.Leave = LeaveCheckBox->Checked();
  parent.ApplyLookToParent(TextMemo->Text(), FontDialog->font, TextMemo->GetColor());
  for (size_t i = 0; i < parent.CloneCount(); ++i)
    parent.ApplyLookToClone(parent.CloneAt(i), TextMemo->Text(), FontDialog->font, TextMemo->GetColor());
  parent.ShuffleTimer->SetEnabled(ShuffleCheckBox->Checked());
  parent.ShuffleTimer->SetInterval(static_cast<uint32_t>(ShuffleUpDown->Position()) * 1000u);
  parent.MarkAutoShuffle(parent.ShuffleTimer->Enabled());
}

void TOptionForm::HelpButtonClick(ui::Component*) {
  // Computed afresh at every press; the dialog's own help file is not read.
  std::string file = ui::ChangeFileExt(ui::App().ExeName(), ".hlp");
  ui::desktop::WinHelp(Handle(), file, ui::desktop::HELP_CONTEXT, 6);
}

void TMainForm::OptionMenuClick(ui::Component*) {
  ui::DialogPtr<TOptionForm> options(ui::NewForm<TOptionForm>(this));
  options->helpFile = helpFile;
  options->ShowModal();
}

}  // namespace zorplin
