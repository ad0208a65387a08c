#pragma once
#include "ui/controls.h"
#include "ui/form.h"

namespace zorplin {

// The Options dialog: every family-wide setting of the parent, applied to
// the parent and every clone at once on OK.
class TOptionForm : public ui::Form {
 public:
  explicit TOptionForm(ui::Component* owner);

  ui::GroupBox* ButtonGroupBox = nullptr;
  ui::Panel* EditPanel = nullptr;
  ui::Memo* TextMemo = nullptr;
  ui::Button* ColorButton = nullptr;
  ui::Button* FontButton = nullptr;
  ui::GroupBox* SizeGroupBox = nullptr;
  ui::RadioButton* TextSizeRadioButton = nullptr;
  ui::RadioButton* SizeXYRadioButton = nullptr;
  ui::RadioButton* RandomRadioButton = nullptr;
  ui::Label* YLabel = nullptr;
  ui::Edit* YEdit = nullptr;
  ui::UpDown* YUpDown = nullptr;
  ui::Label* XLabel = nullptr;
  ui::Edit* XEdit = nullptr;
  ui::UpDown* XUpDown = nullptr;
  ui::GroupBox* OtherGroupBox = nullptr;
  ui::Label* IncLabel = nullptr;
  ui::Edit* IncEdit = nullptr;
  ui::UpDown* IncUpDown = nullptr;
  ui::CheckBox* LeaveCheckBox = nullptr;
  ui::BevelFrame* Bevel1 = nullptr;
  ui::CheckBox* ShuffleCheckBox = nullptr;
  ui::Edit* ShuffleEdit = nullptr;
  ui::UpDown* ShuffleUpDown = nullptr;
  ui::Label* Label1 = nullptr;
  ui::Button* OkButton = nullptr;
  ui::Button* CancelButton = nullptr;
  ui::Button* HelpButton = nullptr;
  ui::FontDialog* FontDialog = nullptr;
  ui::ColorDialog* ColorDialog = nullptr;

  void FormShow(ui::Component* sender);
  void ColorButtonClick(ui::Component* sender);
  void FontButtonClick(ui::Component* sender);
  void SizeXYRadioButtonClick(ui::Component* sender);
  void ShuffleCheckBoxClick(ui::Component* sender);
  void OkButtonClick(ui::Component* sender);
  void HelpButtonClick(ui::Component* sender);

 private:
  void Describe();
  void SetInitialValues();
};

}  // namespace zorplin
