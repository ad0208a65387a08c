#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/color.h"
#include "ui/component.h"
#include "ui/control.h"
#include "ui/events.h"
#include "ui/font.h"
#include "ui/types.h"

namespace ui {

class PopupMenu;
using NativeHandle = uintptr_t;

enum class BorderStyle : uint8_t { None, Single, Dialog };
enum class FormPosition : uint8_t { DefaultPosOnly, ScreenCenter, Designed };

// What changed since the backend last saw a form.
enum DirtyFlag : uint8_t { kDirtyGeometry = 1, kDirtyVisible = 2, kDirtyLook = 4, kDirtyAll = 7 };

constexpr int32_t mrNone = 0, mrOk = 1, mrCancel = 2, mrHelp = 5;

// A top-level window. Its state lives here; the backend mirrors it to a
// native window, created the first time something needs one.
class Form : public Component {
 public:
  explicit Form(Component* owner);
  ~Form() override;

  // Bounds of the whole window, frame included, in screen pixels.
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetLeft(int32_t v);
  void SetTop(int32_t v);
  void SetWidth(int32_t v);
  void SetHeight(int32_t v);
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h);
  // The frame line's width on each side (1 with a one-pixel border, else 0).
  int32_t FrameWidth() const { return frameLine ? 1 : 0; }
  int32_t ClientWidth() const { return width_ - 2 * FrameWidth(); }
  int32_t ClientHeight() const { return height_ - 2 * FrameWidth(); }
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);

  Color GetColor() const { return color_; }
  void SetColor(Color c);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& f);
  void SetFontColor(Color c);

  std::string helpFile;
  int32_t helpContext = 0;
  BorderStyle borderStyle = BorderStyle::Single;
  FormPosition positionMode = FormPosition::DefaultPosOnly;
  bool frameLine = false;  // a one-pixel frame around the client area
  bool keyPreview = false;
  bool showInTaskbar = false;
  PopupMenu* popupMenu = nullptr;

  // The native window; created at the screen's top-left the first time.
  bool HandleAllocated() const { return handle_ != 0; }
  NativeHandle Handle();
  void HandleNeeded() { (void)Handle(); }

  // Text measured with the form's font, as its canvas does.
  ui::TextExtent TextExtent(const std::string& text);
  int32_t TextWidth(const std::string& text) { return TextExtent(text).width; }
  int32_t TextHeight(const std::string& text) { return TextExtent(text).height; }

  // Asks the window to close: OnCloseQuery may refuse, OnClose may change the
  // action; closing the main form ends the application.
  void Close();
  // Frees the form after the messages already queued for it.
  void Release();
  bool Released() const { return released_; }

  // Shows the form and runs a nested loop until modalResult is set; input to
  // every other window is dropped meanwhile, timers and posted work go on.
  int32_t ShowModal();
  int32_t modalResult = mrNone;

  // The control with the keyboard focus; the first in tab order when the form
  // is shown without one.
  Control* ActiveControl() const { return activeControl_; }
  void SetActiveControl(Control* c);
  Control* FindControl(std::string_view name) const;
  template <class T>
  T* Find(std::string_view name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
  // Controls that lie directly in container (nullptr: the form), in tab order.
  std::vector<Control*> TabOrdered(const Control* container) const;
  // Every focusable control, depth first through the containers in tab order.
  std::vector<Control*> TabSequence() const;

  void BringToFront();

  // Window messages that no event stands for; a form that answers some
  // overrides this and hands the rest to the inherited Dispatch.
  virtual void Dispatch(Message&) {}

  const std::vector<Control*>& Controls() const { return controls_; }
  bool ClientContains(Point client) const {
    return client.x >= 0 && client.y >= 0 && client.x < ClientWidth() && client.y < ClientHeight();
  }
  // The control that takes pointer input at a client point, if any.
  Control* ControlAt(Point client) const;

  NotifyEvent OnCreate;
  NotifyEvent OnShow;
  NotifyEvent OnHide;
  CloseEvent OnClose;
  CloseQueryEvent OnCloseQuery;
  NotifyEvent OnDestroy;
  KeyEvent OnKeyDown;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;

  // Raised after the most derived constructor has finished.
  void AfterConstruction();

  // Marks the native window out of date; the application brings it up to
  // date once the event is handled.
  void Changed(uint8_t flags);

 protected:
  void BeforeDestruction() override;

 private:
  friend class Control;
  friend class Application;   // the dirty list
  friend class InputRouting;  // ui/input.cpp: capture, hover, running handlers
  void HandlersDone();

  // What changed since the backend last saw the form, and its place in the
  // application's dirty list (0: not in it).
  uint8_t dirty_ = 0;
  uint32_t dirtyIndex_ = 0;
  // The control under the pointer while a button is held (mouse capture).
  Control* capture_ = nullptr;
  MouseButton captureButton_ = MouseButton::Left;
  // The control the pointer is over, for its enter and leave handling.
  Control* hover_ = nullptr;
  // Input handlers of this form now running. A release that comes due inside
  // one, from a nested loop, waits until they return.
  uint32_t handlersRunning_ = 0;

  void AddControl(Control* c) { controls_.push_back(c); }
  void RemoveControl(Control* c);
  void FreeReleased();

  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = false;
  // Shown on the screen at least once.
  bool everShown_ = false;
  bool released_ = false;
  bool freeWhenIdle_ = false;
  bool modal_ = false;
  std::string caption_;
  Color color_ = clBtnFace;
  Font font_;
  NativeHandle handle_ = 0;
  std::vector<Control*> controls_;
  Control* activeControl_ = nullptr;
};

// Makes a form and raises its creation handler once the constructor is done.
template <class T, class... A>
T* NewForm(A&&... args) {
  T* f = new T(std::forward<A>(args)...);
  f->AfterConstruction();
  return f;
}

}  // namespace ui
