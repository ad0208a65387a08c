#pragma once
#include <string>

#include "ui/component.h"
#include "ui/events.h"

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

  // Place in the form's client area; an Align::Client control follows it.
  int32_t left = 0, top = 0, width = 0, height = 0;
  Align align = Align::None;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);

  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MouseMoveEvent OnMouseMove;

 protected:
  void Changed();

 private:
  Form& parent_;
  std::string caption_;
};

// A panel: a bevelled area that shows its caption centred. It takes its
// window's colour and font, as the button faces need.
class Panel : public Control {
 public:
  Panel(Component* owner, Form& parent);

  Bevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(Bevel b);
  int32_t bevelWidth = 1;

 private:
  Bevel bevelOuter_ = Bevel::Raised;
};

}  // namespace ui
