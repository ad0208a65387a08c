#pragma once
#include <cstdint>

#include "ui/color.h"
#include "ui/controls.h"

namespace zorplin {

// A label for a link: the hand cursor over it, its text in the hot colour
// under the pointer and in the pushed colour while a button is held on it,
// and, when Executable, a press hands its caption to the shell.
class TURLLabel : public ui::Label {
 public:
  static constexpr int32_t crHandPoint = 32761;

  TURLLabel(ui::Component* owner, ui::Form& parent);

  bool Executable = false;
  ui::Color SavedTextColor = 0;

  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool v);
  ui::Color HotColor() const { return hotColor_; }
  void SetHotColor(ui::Color c);
  ui::Color PushedColor() const { return pushedColor_; }
  void SetPushedColor(ui::Color c);

  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(ui::MouseButton b, ui::ShiftState s, int32_t x, int32_t y) override;
  void MouseUp(ui::MouseButton b, ui::ShiftState s, int32_t x, int32_t y) override;

 private:
  bool hotTrack_ = true;
  ui::Color hotColor_ = ui::clAqua;
  ui::Color pushedColor_ = ui::clRed;
};

}  // namespace zorplin
