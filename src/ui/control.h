#pragma once
#include <string>

#include "ui/color.h"
#include "ui/component.h"
#include "ui/events.h"
#include "ui/font.h"
#include "ui/types.h"

namespace ui {

class Form;

enum class Align : uint8_t { None, Client };
enum class Bevel : uint8_t { None, Lowered, Raised };

// A control placed on a form. Controls have no native window of their own:
// the form's backend draws them from this state.
class Control : public Component {
 public:
  Control(Component* owner, Form& parent);
  ~Control() override;

  Form& ParentForm() const { return parent_; }

  // Place in the container's area (the form's client area when there is no
  // container); an Align::Client control fills it.
  int32_t left = 0, top = 0, width = 0, height = 0;
  Align align = Align::None;
  // The group box or panel the control lies in; nullptr: the form itself.
  Control* container = nullptr;
  // Place in the form's client area, containers included.
  Rect ClientBounds() const;
  Point ClientOrigin() const;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);

  // Enabled and shown only when every container is too.
  bool Enabled() const;
  bool OwnEnabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool Showing() const;
  void SetVisible(bool v);

  // Colour and font are the container's (or the form's) until set.
  bool parentColor = true;
  bool parentFont = true;
  Color GetColor() const;
  void SetColor(Color c);
  const Font& GetFont() const;
  void SetFont(const Font& f);
  void SetFontColor(Color c);

  // Position among the container's focusable controls, and whether Tab stops.
  int32_t tabOrder = 0;
  bool tabStop = false;
  int32_t helpContext = 0;
  // Number in the screen's cursor table shown over the control (0: the arrow).
  int32_t cursor = 0;

  virtual bool IsContainer() const { return false; }
  bool CanFocus() const { return tabStop && Enabled() && Showing(); }

  NotifyEvent OnClick;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MouseMoveEvent OnMouseMove;

  // What the platform does with the pointer and the user's choices; controls
  // override these as their native counterparts behave.
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void MouseDown(MouseButton b, ShiftState s, int32_t x, int32_t y);
  virtual void MouseUp(MouseButton b, ShiftState s, int32_t x, int32_t y);
  // Raises the click event.
  virtual void Click();
  // A click of the user's: a check box toggles, a radio button is selected.
  virtual void UserClick() { Click(); }

  // Asks for the control to be drawn again; counted, so the desktop's record
  // can tell a repaint from none.
  void Invalidate();
  uint32_t invalidations = 0;

 protected:
  void Changed();
  virtual void CaptionChanged() {}

 private:
  Form& parent_;
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  Color color_ = clBtnFace;
  Font font_;
};

// A panel: a bevelled area that shows its caption centred. It takes its
// window's colour and font, as the button faces need.
class Panel : public Control {
 public:
  Panel(Component* owner, Form& parent);

  Bevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(Bevel b);
  int32_t bevelWidth = 1;
  Bevel bevelInner = Bevel::None;
  bool singleBorder = false;
  // A panel that other controls lie in (a dialog's framed area).
  bool holdsControls = false;

  bool IsContainer() const override { return holdsControls; }

 private:
  Bevel bevelOuter_ = Bevel::Raised;
};

}  // namespace ui
