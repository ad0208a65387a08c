#pragma once
#include "info/url_label.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace zorplin {

// The About dialog: version, the maker's notice with a mail link, the number
// of button windows, and a heap of eight "OK" and "Help" buttons.
class TAboutForm : public ui::Form {
 public:
  explicit TAboutForm(ui::Component* owner);

  ui::Label* InfoLabel = nullptr;
  ui::BevelFrame* Bevel1 = nullptr;
  ui::Button* OK3Button = nullptr;
  ui::Button* OK4Button = nullptr;
  ui::Button* Help3Button = nullptr;
  ui::Button* OK2Button = nullptr;
  ui::Button* Help2Button = nullptr;
  ui::BevelFrame* Bevel2 = nullptr;
  ui::Label* CountLabel = nullptr;
  ui::Button* OK1Button = nullptr;
  ui::Button* Help4Button = nullptr;
  ui::Button* Help1Button = nullptr;
  ui::BevelFrame* Bevel3 = nullptr;
  TURLLabel* CopyURLLabel = nullptr;

  void CopyURLLabelClick(ui::Component* sender);
};

}  // namespace zorplin
