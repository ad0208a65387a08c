#include "family/clone_form.h"
#include "family/main_form.h"
#include "ui/desktop.h"

namespace zorplin {

void TMainForm::ShuffleAll() {
  PlaceRandomly(*this);
  for (size_t i = 0; i < Clones->size(); ++i) PlaceRandomly(*(*Clones)[i]);
}

void TMainForm::SetAllVisible(bool visible) {
  SetVisible(visible);
  for (size_t i = 0; i < Clones->size(); ++i) (*Clones)[i]->SetVisible(visible);
}

void TMainForm::StartBlink() {
  // A blink started while one runs keeps the colours saved by the first, so
  // it never ends on blink colours.
  if (!BlinkTimer->Enabled()) {
    SavedColor = GetColor();
    SavedFontColor = GetFont().color;
  }
  BlinkCount = 0;
  BlinkTimer->SetEnabled(true);
}

void TMainForm::ShuffleMenuClick(ui::Component*) { ShuffleAll(); }

void TMainForm::DetectMenuClick(ui::Component*) {
  if (!Visible()) SetAllVisible(true);
  ui::desktop::SetCursorPos({Left() + Width() / 2, Top() + Height() / 2});
  ui::desktop::SetForegroundWindow(*this);
  StartBlink();
}

void TMainForm::HideMenuClick(ui::Component*) { SetAllVisible(false); }

void TMainForm::MarkAutoShuffle(bool on) {
  AutoShuffleMenu->checked = on;
  AutoShuffleTaskMenu->checked = on;
  // A clone whose menu is not made yet takes the mark when it is.
  for (size_t i = 0; i < CloneCount(); ++i)
    if (ui::MenuItem* item = CloneAt(i).AutoShuffleMenu) item->checked = on;
}

void TMainForm::AutoShuffleMenuClick(ui::Component*) {
  MarkAutoShuffle(!AutoShuffleMenu->checked);
  ShuffleTimer->SetEnabled(AutoShuffleMenu->checked);
}

void TMainForm::AutoShuffleTaskMenuClick(ui::Component* sender) { AutoShuffleMenuClick(sender); }

void TMainForm::PopupMenuPopup(ui::Component*) {
  HideTaskMenu->visible = Visible();
  Sep1->visible = Visible();
}

void TMainForm::BlinkTimerTimer(ui::Component*) {
  if (BlinkCount > 9) {
    SetColor(SavedColor);
    SetFontColor(SavedFontColor);
    BlinkTimer->SetEnabled(false);
    return;
  }
  if (BlinkCount % 2 != 0) {
    SetColor(ui::clHighlight);
    SetFontColor(ui::clHighlightText);
  } else {
    SetColor(ui::clHighlightText);
    SetFontColor(ui::clHighlight);
  }
  ++BlinkCount;
}

// The family is freed before the save at the end, and the box of a failed
// save runs a loop in which this timer still ticks: nothing to shuffle then.
void TMainForm::ShuffleTimerTimer(ui::Component* sender) {
  if (Clones) ShuffleMenuClick(sender);
}

}  // namespace zorplin
