#include "family/clone_form.h"
#include "family/main_form.h"
#include "family/random.h"
#include "ui/desktop.h"

namespace zorplin {

void TMainForm::PlaceRandomly(ui::Form& window) {
  ui::TimeOfDay t = ui::desktop::LocalTime();
  uint32_t s = static_cast<uint32_t>(t.second);
  uint32_t h = static_cast<uint32_t>(t.millisecond / 10);
  ui::Rect work = ui::desktop::WorkArea();
  Generator().Seed(h * s + static_cast<uint32_t>(window.Left()) + static_cast<uint32_t>(window.Top()));
  int32_t left = Wrap(int64_t(RandomBelow(Wrap(int64_t(work.right) - window.Width()))) + work.left);
  int32_t top = Wrap(int64_t(RandomBelow(Wrap(int64_t(work.bottom) - window.Height()))) + work.top);
  // A window that cannot fit on an axis would land off the desktop there, out
  // of reach: it starts at the work area's edge on that axis instead.
  if (int64_t(window.Width()) > int64_t(work.right) - work.left) left = work.left;
  if (int64_t(window.Height()) > int64_t(work.bottom) - work.top) top = work.top;
  ApplyBounds(window, {left, top, window.Width(), window.Height()});
}

void TMainForm::ApplyBounds(ui::Form& window, const FitRect& rect) {
  window.SetBounds(rect.Left, rect.Top, rect.Width, rect.Height);
}

void TMainForm::FitBounds(ui::Form& target, FitRect& rect, const std::string& text, int32_t minWidth,
                          int32_t minHeight) {
  int32_t cx = Wrap(int64_t(rect.Left) + rect.Width / 2);
  int32_t cy = Wrap(int64_t(rect.Top) + rect.Height / 2);
  if (SizeOption != 1) {
    ui::TextExtent e = target.TextExtent(text);
    rect.Width = Wrap(int64_t(e.width) + e.height);
    rect.Height = Wrap(int64_t(e.height) + e.height / 10);
  }
  ui::Size screen = ui::desktop::ScreenSize();
  if (SizeOption == 2) {
    ui::TimeOfDay t = ui::desktop::LocalTime();
    Generator().Seed(static_cast<uint32_t>(t.millisecond / 10) + static_cast<uint32_t>(t.second) +
                     static_cast<uint32_t>(target.Tag()));
    int32_t room = Wrap(int64_t(screen.width) - rect.Width - 1);
    rect.Width = Wrap(int64_t(rect.Width) + (int64_t(RandomBelow(room)) + 1) / 3);
    room = Wrap(int64_t(screen.height) - rect.Height - 1);
    rect.Height = Wrap(int64_t(rect.Height) + (int64_t(RandomBelow(room)) + 1) / 3);
  }
  if (rect.Width < minWidth) rect.Width = minWidth;
  if (rect.Height < minHeight) rect.Height = minHeight;

  if (int64_t(cx) + rect.Width / 2 > screen.width) {
    rect.Left = Wrap(int64_t(screen.width) - rect.Width);
  } else {
    rect.Left = Wrap(int64_t(cx) - rect.Width / 2);
    if (rect.Left <= 0) rect.Left = 1;
  }
  if (int64_t(cy) + rect.Height / 2 > screen.height) {
    rect.Top = Wrap(int64_t(screen.height) - rect.Height);
  } else {
    rect.Top = Wrap(int64_t(cy) - rect.Height / 2);
    if (rect.Top <= 0) rect.Top = 1;
  }
}

void TMainForm::ApplyLook(ui::Form& window, ui::Panel& face, FitRect rect, const std::string& text,
                          const ui::Font& font, ui::Color color) {
  window.SetColor(color);
  face.SetCaption(text);
  window.SetFont(font);
  FitBounds(window, rect, text, kMinButtonWidth, kMinButtonHeight);
  ApplyBounds(window, rect);
}

void TMainForm::ApplyLookToParent(const std::string& text, const ui::Font& font, ui::Color color) {
  ApplyLook(*this, *Button, {Left(), Top(), Width(), Height()}, text, font, color);
}

void TMainForm::ApplyLookToClone(TCloneForm& clone, const std::string& text, const ui::Font& font, ui::Color color) {
  // A clone starts from its own place and the parent's size.
  ApplyLook(clone, *clone.Button, {clone.Left(), clone.Top(), Width(), Height()}, text, font, color);
}

}  // namespace zorplin
