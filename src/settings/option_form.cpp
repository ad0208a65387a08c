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

using K = ui::ControlKind;
using T = TOptionForm;

// One row per control (name, kind, container, place at 120 pixels per inch,
// tab order, text, a label's field; the field that keeps it), in the order the controls are
// made, which is also their stacking.
constexpr ui::ControlRow<T> kLayout[] = {
    {{"ButtonGroupBox", K::GroupBox, "", 4, 4, 277, 73, 0, "ボタンの文字と色"}, ui::Into<&T::ButtonGroupBox>},
    {{"EditPanel", K::Panel, "ButtonGroupBox", 6, 23, 181, 38, 0, ""}, ui::Into<&T::EditPanel>},
    {{"TextMemo", K::Memo, "EditPanel", 4, 4, 169, 26, 0, ""}, ui::Into<&T::TextMemo>},
    {{"ColorButton", K::Button, "ButtonGroupBox", 191, 13, 79, 25, 1, "ボタンの色"}, ui::Into<&T::ColorButton>},
    {{"FontButton", K::Button, "ButtonGroupBox", 191, 41, 79, 25, 2, "フォント"}, ui::Into<&T::FontButton>},
    {{"SizeGroupBox", K::GroupBox, "", 4, 80, 277, 89, 1, "ボタンのサイズ"}, ui::Into<&T::SizeGroupBox>},
    {{"TextSizeRadioButton", K::RadioButton, "SizeGroupBox", 16, 19, 165, 17, 0, "文字サイズに合わせる"},
     ui::Into<&T::TextSizeRadioButton>},
    {{"SizeXYRadioButton", K::RadioButton, "SizeGroupBox", 16, 41, 113, 17, 1, "サイズ指定"},
     ui::Into<&T::SizeXYRadioButton>},
    {{"RandomRadioButton", K::RadioButton, "SizeGroupBox", 16, 63, 113, 17, 2, "ランダム"},
     ui::Into<&T::RandomRadioButton>},
    {{"YLabel", K::Label, "SizeGroupBox", 180, 28, 29, 29, -1, "縦", "YEdit"}, ui::Into<&T::YLabel>},
    {{"YEdit", K::Edit, "SizeGroupBox", 207, 24, 41, 23, 3, "25"}, ui::Into<&T::YEdit>},
    {{"YUpDown", K::UpDown, "SizeGroupBox", 248, 24, 14, 23, 4, ""}, ui::Into<&T::YUpDown>},
    {{"XLabel", K::Label, "SizeGroupBox", 180, 56, 29, 29, -1, "横", "XEdit"}, ui::Into<&T::XLabel>},
    {{"XEdit", K::Edit, "SizeGroupBox", 207, 52, 41, 23, 5, "25"}, ui::Into<&T::XEdit>},
    {{"XUpDown", K::UpDown, "SizeGroupBox", 248, 52, 14, 23, 6, ""}, ui::Into<&T::XUpDown>},
    {{"OtherGroupBox", K::GroupBox, "", 4, 172, 277, 113, 2, "その他"}, ui::Into<&T::OtherGroupBox>},
    {{"IncLabel", K::Label, "OtherGroupBox", 20, 20, 239, 15, -1,
      "1クリックごとに\u3000\u3000\u3000\u3000\u3000\u3000\u3000  \u3000個増える", "IncEdit"},
     ui::Into<&T::IncLabel>},
    {{"IncEdit", K::Edit, "OtherGroupBox", 131, 17, 41, 23, 0, "1"}, ui::Into<&T::IncEdit>},
    {{"IncUpDown", K::UpDown, "OtherGroupBox", 172, 17, 14, 23, 1, ""}, ui::Into<&T::IncUpDown>},
    {{"LeaveCheckBox", K::CheckBox, "OtherGroupBox", 20, 46, 235, 17, 2, "マウスカーソルから逃げる"},
     ui::Into<&T::LeaveCheckBox>},
    {{"Bevel1", K::Bevel, "OtherGroupBox", 8, 69, 261, 2, -1, ""}, ui::Into<&T::Bevel1>},
    {{"ShuffleCheckBox", K::CheckBox, "OtherGroupBox", 20, 82, 145, 17, 3, "自動シャッフル"},
     ui::Into<&T::ShuffleCheckBox>},
    {{"ShuffleEdit", K::Edit, "OtherGroupBox", 165, 78, 41, 23, 4, "30"}, ui::Into<&T::ShuffleEdit>},
    {{"ShuffleUpDown", K::UpDown, "OtherGroupBox", 206, 78, 14, 23, 5, ""}, ui::Into<&T::ShuffleUpDown>},
    {{"Label1", K::Label, "OtherGroupBox", 227, 82, 48, 26, -1, "秒毎", "ShuffleEdit"}, ui::Into<&T::Label1>},
    {{"OkButton", K::Button, "", 26, 292, 75, 25, 3, "OK"}, ui::Into<&T::OkButton>},
    {{"CancelButton", K::Button, "", 106, 292, 75, 25, 4, "Cancel"}, ui::Into<&T::CancelButton>},
    {{"HelpButton", K::Button, "", 186, 292, 75, 25, 5, "Help"}, ui::Into<&T::HelpButton>},
};

}  // namespace

TOptionForm::TOptionForm(ui::Component* owner) : ui::Form(owner) {
  Describe();
  SetInitialValues();
}

void TOptionForm::Describe() {
  SetName("OptionForm");
  ui::DescribeDialog(*this, res::kOptionCaption, res::kOptionClientWidth, res::kOptionClientHeight);
  borderStyle = ui::BorderStyle::Single;
  helpContext = res::kOptionHelpContext;
  ui::BuildControls(*this, kLayout);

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
