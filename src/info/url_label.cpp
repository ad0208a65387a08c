/*
 * Shows a link label's state by overwriting its font colour as the pointer enters, presses,
 * releases and leaves. SavedTextColor ties the handlers together: MouseEnter fills it, and MouseUp
 * and MouseLeave restore from it, so both count on an earlier enter.
 */
#include "info/url_label.h"

#include "resources/hand_cursor.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/form.h"

namespace zorplin {

TURLLabel::TURLLabel(ui::Component* owner, ui::Form& parent) : ui::Label(owner, parent) {
  // Stored again at every construction, replacing whatever was there.
  ui::App().screen.SetCursor(crHandPoint, &res::kHandPoint);
  cursor = crHandPoint;
}

void TURLLabel::SetHotTrack(bool v) {
  if (hotTrack_ == v) return;
  hotTrack_ = v;
  Invalidate();
}

void TURLLabel::SetHotColor(ui::Color c) {
  if (hotColor_ == c) return;
  hotColor_ = c;
  Invalidate();
}

void TURLLabel::SetPushedColor(ui::Color c) {
  if (pushedColor_ == c) return;
  pushedColor_ = c;
  Invalidate();
}

void TURLLabel::MouseEnter() {
  ui::Label::MouseEnter();
  if (!hotTrack_) return;
  // Must be read before the hot colour overwrites it, or the normal colour is lost.
  SavedTextColor = GetFont().color;
  SetFontColor(hotColor_);
  Invalidate();
}

void TURLLabel::MouseLeave() {
  ui::Label::MouseLeave();
  if (!hotTrack_) return;
  SetFontColor(SavedTextColor);
  Invalidate();
}

void TURLLabel::MouseDown(ui::MouseButton b, ui::ShiftState s, int32_t x, int32_t y) {
  ui::Label::MouseDown(b, s, x, y);
  if (hotTrack_) {
    SetFontColor(pushedColor_);
    Invalidate();
  }
  // Runs for any mouse button and regardless of hot tracking; the whole caption is what gets
  // opened.
  if (Executable) ui::desktop::ShellExecute("OPEN", Caption(), "", "", ui::desktop::SW_SHOW);
}

void TURLLabel::MouseUp(ui::MouseButton b, ui::ShiftState s, int32_t x, int32_t y) {
  ui::Label::MouseUp(b, s, x, y);
  if (!hotTrack_) return;
  // Where the pointer is now, not where the event says it was.
  ui::Point client = ParentForm().ScreenToClient(ui::desktop::CursorPos());
  // A press dragged off the label ends in the normal colour, not the hot one.
  SetFontColor(ClientBounds().Contains(client) ? hotColor_ : SavedTextColor);
  Invalidate();
}

}  // namespace zorplin
