#pragma once
// The dialog controls. Like every control they hold their whole state here;
// a backend shows them as native widgets and reports the user's actions
// through ui/input.h.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/color.h"
#include "ui/component.h"
#include "ui/control.h"
#include "ui/font.h"
#include "ui/form.h"

namespace ui {

enum class Alignment : uint8_t { Left, Center, Right };
enum class TextLayout : uint8_t { Top, Center, Bottom };

// Text that takes no focus; "\n" starts a new line.
class Label : public Control {
 public:
  Label(Component* owner, Form& parent) : Control(owner, parent) {}

  Alignment alignment = Alignment::Left;
  TextLayout layout = TextLayout::Top;
  bool transparent = false;
  // Sizes the label to its text whenever the caption changes; after a change
  // of font, AdjustSize does it.
  bool autoSize = false;
  void AdjustSize();
  // The control the label stands for (the field beside it): its name for
  // tools that read the dialog aloud.
  Control* focusControl = nullptr;

 protected:
  void CaptionChanged() override;
};

// A push-button. A non-zero modal result ends its form's modal loop.
class Button : public Control {
 public:
  Button(Component* owner, Form& parent);

  int32_t modalResult = mrNone;
  bool isDefault = false;  // pressed by Enter
  bool isCancel = false;   // pressed by Esc

  void Click() override;
};

// A one-line text field. Its text is the caption.
class Edit : public Control {
 public:
  Edit(Component* owner, Form& parent);

  const std::string& Text() const { return Caption(); }
  void SetText(std::string t) { SetCaption(std::move(t)); }
  // Selection in bytes of the text.
  size_t selStart = 0, selLength = 0;
  void SelectAll();
  // The field's up-down, which follows what the user types.
  class UpDown* upDown = nullptr;
  bool border = true;

 protected:
  void CaptionChanged() override;
};

// A multi-line text field.
class Memo : public Edit {
 public:
  Memo(Component* owner, Form& parent) : Edit(owner, parent) {}

  Alignment alignment = Alignment::Left;
  bool wordWrap = true;
  // Off: Enter is not text but presses the form's default button.
  bool wantReturns = true;
};

class CheckBox : public Control {
 public:
  CheckBox(Component* owner, Form& parent);

  bool Checked() const { return checked_; }
  // A change, by the user or by the program, raises the click event.
  void SetChecked(bool c);
  void UserClick() override { SetChecked(!checked_); }

 private:
  bool checked_ = false;
};

// Radio buttons form a group with the others in the same container; only
// the selected one is a tab stop.
class RadioButton : public Control {
 public:
  RadioButton(Component* owner, Form& parent);

  bool Checked() const { return checked_; }
  // Selecting clears the group's other buttons and raises the click event;
  // selecting the selected one does nothing.
  void SetChecked(bool c);
  void UserClick() override { SetChecked(true); }

 private:
  bool checked_ = false;
};

// Up and down arrows attached to an edit that shows the position in decimal,
// without separators; the position stops at its ends.
class UpDown : public Control {
 public:
  UpDown(Component* owner, Form& parent) : Control(owner, parent) {}

  int32_t min = 0, max = 100, increment = 1;
  int32_t Position() const { return position_; }
  // Clamped to min and max; the attached edit shows the result.
  void SetPosition(int32_t p);
  void Associate(Edit* e);
  Edit* Associated() const { return associate_; }
  // An arrow pressed: one increment up (+1) or down (-1).
  void Step(int direction);
  // The attached field changed: a number is taken, clamped; anything else
  // leaves the last valid position.
  void FieldChanged(const std::string& text);
  // The field shows the position again, as the user leaves it; true when
  // its text was something else.
  bool ShowPosition();

 private:
  int32_t position_ = 0;
  Edit* associate_ = nullptr;
};

class GroupBox : public Control {
 public:
  GroupBox(Component* owner, Form& parent) : Control(owner, parent) {}
  bool IsContainer() const override { return true; }
};

enum class BevelShape : uint8_t { Box, BottomLine };

// A drawn frame or separator line; takes no input.
class BevelFrame : public Control {
 public:
  BevelFrame(Component* owner, Form& parent) : Control(owner, parent) {}
  BevelShape shape = BevelShape::Box;
  Bevel style = Bevel::Lowered;
};

// The desktop's font and colour dialogs; Execute returns true on a choice.
class FontDialog : public Component {
 public:
  explicit FontDialog(Component* owner) : Component(owner) {}
  Font font;
  bool Execute();
};

class ColorDialog : public Component {
 public:
  explicit ColorDialog(Component* owner) : Component(owner) {}
  Color color = clBlack;
  bool Execute();
};

// A row of a dialog's layout table. Places are pixels at the design
// resolution, inside the named container ("" for the form).
enum class ControlKind : uint8_t {
  Label,
  Button,
  Edit,
  Memo,
  CheckBox,
  RadioButton,
  UpDown,
  GroupBox,
  Bevel,
  Panel,
  Custom,  // made by the form's own factory
};

struct ControlDesc {
  std::string_view name;
  ControlKind kind;
  std::string_view container;
  int32_t left, top, width, height;
  int32_t tab;  // -1: not in the tab order
  std::string_view text;
  std::string_view focusControl = {};  // a label's control, made later in the table
};

// The resolution the forms are designed at.
constexpr int kDesignPixelsPerInch = 120;
// A designed length at the screen's resolution.
int32_t ScaleDesigned(int32_t v, int pixelsPerInch);

// A dialog frame: fixed border, centred, client area scaled from the design.
void DescribeDialog(Form& form, std::string_view caption, int32_t clientWidth, int32_t clientHeight);

using ControlFactory = Control* (*)(const ControlDesc& d, Form& form);
// Makes the table's controls in order (later ones lie above), each owned by
// the form, placed at its scaled place in its container.
void BuildControls(Form& form, std::span<const ControlDesc> table, ControlFactory custom = nullptr);

}  // namespace ui
