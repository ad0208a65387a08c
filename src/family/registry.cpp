#include "family/clone_form.h"
#include "family/main_form.h"
#include "ui/application.h"

namespace zorplin {

void TMainForm::SpawnClone() {
  auto* clone = ui::NewForm<TCloneForm>(this);
  Clones->push_back(clone);
  try {
    clone->SetTag(static_cast<int32_t>(Clones->size()));
    ApplyLookToClone(*clone, Button->Caption(), GetFont(), GetColor());
    clone->Show();
  } catch (...) {
    // A clone the window system would not take must not linger in the list
    // half made: it could never be shown, and every later showing would fail.
    if (!Clones->empty() && Clones->back() == clone) Clones->pop_back();
    ui::Destroy(clone);
    throw;
  }
}

void TMainForm::RemoveClone(int32_t position) {
  if (position < 0 || static_cast<size_t>(position) >= Clones->size()) return;
  (*Clones)[static_cast<size_t>(position)]->Release();
  Clones->erase(Clones->begin() + position);
  // Only the clones behind the gap moved: closing the newest clone of a big
  // family does not touch the others.
  RenumberClones(static_cast<size_t>(position));
}

void TMainForm::RenumberClones(size_t from) {
  for (size_t i = from; i < Clones->size(); ++i) (*Clones)[i]->SetTag(static_cast<int32_t>(i + 1));
}

void TMainForm::CloseMenuClick(ui::Component*) { Close(); }

void TCloneForm::CloseMenuClick(ui::Component*) { Close(); }

void TCloneForm::FormCloseQuery(ui::Component*, bool& canClose) {
  MainForm().RemoveClone(Tag() - 1);
  canClose = false;
}

}  // namespace zorplin
