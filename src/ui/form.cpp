#include "ui/form.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/exception.h"

namespace ui {

// Control -------------------------------------------------------------------

Control::Control(Component* owner, Form& parent) : Component(owner), parent_(parent) {
  parent_.AddControl(this);
}

Control::~Control() { parent_.RemoveControl(this); }

void Control::SetCaption(std::string text) {
  if (caption_ == text) return;
  caption_ = std::move(text);
  Changed();
}

void Control::Changed() { parent_.Changed(kDirtyLook); }

Panel::Panel(Component* owner, Form& parent) : Control(owner, parent) {}

void Panel::SetBevelOuter(Bevel b) {
  if (bevelOuter_ == b) return;
  bevelOuter_ = b;
  Changed();
}

// Form ----------------------------------------------------------------------

Form::Form(Component* owner) : Component(owner), font_(DefaultFormFont()) {}

Form::~Form() {
  Application& app = App();
  app.ForgetDirty(*this);
  if (handle_ != 0) {
    app.Platform().DestroyNativeWindow(*this, handle_);
    handle_ = 0;
    --app.liveWindows;
  }
  app.FormGone(this);
}

void Form::AfterConstruction() {
  App().Guard([&] {
    if (OnCreate) OnCreate(this);
  });
}

void Form::BeforeDestruction() {
  App().Guard([&] {
    if (OnDestroy) OnDestroy(this);
  });
}

void Form::Changed(uint8_t flags) {
  dirty |= flags;
  if (handle_ != 0) App().MarkDirty(*this);
}

void Form::SetLeft(int32_t v) {
  if (left_ == v) return;
  left_ = v;
  Changed(kDirtyGeometry);
}

void Form::SetTop(int32_t v) {
  if (top_ == v) return;
  top_ = v;
  Changed(kDirtyGeometry);
}

void Form::SetWidth(int32_t v) {
  if (width_ == v) return;
  width_ = v;
  Changed(kDirtyGeometry);
}

void Form::SetHeight(int32_t v) {
  if (height_ == v) return;
  height_ = v;
  Changed(kDirtyGeometry);
}

void Form::SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) {
  SetLeft(l);
  SetTop(t);
  SetWidth(w);
  SetHeight(h);
}

Point Form::ClientToScreen(Point p) const {
  return {static_cast<int32_t>(static_cast<uint32_t>(p.x) + static_cast<uint32_t>(left_ + FrameWidth())),
          static_cast<int32_t>(static_cast<uint32_t>(p.y) + static_cast<uint32_t>(top_ + FrameWidth()))};
}

Point Form::ScreenToClient(Point p) const {
  return {static_cast<int32_t>(static_cast<uint32_t>(p.x) - static_cast<uint32_t>(left_ + FrameWidth())),
          static_cast<int32_t>(static_cast<uint32_t>(p.y) - static_cast<uint32_t>(top_ + FrameWidth()))};
}

void Form::SetCaption(std::string c) {
  if (caption_ == c) return;
  caption_ = std::move(c);
  Changed(kDirtyLook);
}

void Form::SetColor(Color c) {
  if (color_ == c) return;
  color_ = c;
  Changed(kDirtyLook);
}

void Form::SetFont(const Font& f) {
  if (font_ == f) return;
  font_ = f;
  Changed(kDirtyLook);
}

void Form::SetFontColor(Color c) {
  if (font_.color == c) return;
  font_.color = c;
  Changed(kDirtyLook);
}

NativeHandle Form::Handle() {
  if (handle_ != 0) return handle_;
  Application& app = App();
  if (app.liveWindows >= app.windowCap) {
    throw EOutOfResources("ウィンドウを作成できません。ウィンドウの数が上限 (" +
                          std::to_string(app.windowCap) + ") に達しています。");
  }
  if (positionMode == FormPosition::DefaultPosOnly) {
    left_ = 0;
    top_ = 0;
  } else if (positionMode == FormPosition::ScreenCenter) {
    Size s = app.Platform().ScreenSize();
    left_ = (s.width - width_) / 2;
    top_ = (s.height - height_) / 2;
  }
  handle_ = app.Platform().CreateNativeWindow(*this);
  ++app.liveWindows;
  dirty = 0;
  return handle_;
}

int32_t Form::TextWidth(const std::string& text) {
  HandleNeeded();
  return App().Platform().MeasureText(font_, text).width;
}

int32_t Form::TextHeight(const std::string& text) {
  HandleNeeded();
  return App().Platform().MeasureText(font_, text).height;
}

void Form::SetVisible(bool v) {
  if (visible_ == v) return;
  if (v) {
    HandleNeeded();
    visible_ = true;
    // Runs before the window reaches the screen; what it throws is shown and
    // the window is shown all the same.
    App().Guard([&] {
      if (OnShow) OnShow(this);
    });
  } else {
    visible_ = false;
    capture = nullptr;
    App().Guard([&] {
      if (OnHide) OnHide(this);
    });
  }
  Changed(kDirtyVisible);
}

void Form::Close() {
  // A released form is already going; a close queued before its release
  // must not run its handlers again on state that is no longer kept.
  if (released_ || Destroying()) return;
  if (modal_) {
    modalResult = mrCancel;
    return;
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  CloseAction action = CloseAction::Hide;
  if (OnClose) OnClose(this, action);
  if (action == CloseAction::None) return;
  if (App().MainForm() == this) {
    App().Terminate();
  } else if (action == CloseAction::Hide || action == CloseAction::Minimize) {
    Hide();
  } else {
    Release();
  }
}

void Form::Release() {
  if (released_) return;
  released_ = true;
  capture = nullptr;
  App().Post(this, [this] { FreeReleased(); });
}

void Form::FreeReleased() {
  // A menu or dialog opened by one of the form's own handlers runs a nested
  // loop; freeing the form there would pull it from under that handler.
  if (handlersRunning != 0) {
    freeWhenIdle_ = true;
    return;
  }
  Destroy(this);
}

void Form::HandlersDone() {
  if (--handlersRunning != 0 || !freeWhenIdle_) return;
  freeWhenIdle_ = false;
  App().Post(this, [this] { FreeReleased(); });
}

int32_t Form::ShowModal() {
  if (visible_ || modal_) throw Exception("表示中のウィンドウはモーダルにできません");
  Application& app = App();
  modal_ = true;
  modalResult = mrNone;
  app.Platform().SetModal(this);
  Show();
  bool live = app.RunNested([&] { return modalResult != mrNone || app.Terminated(); });
  if (!live && modalResult == mrNone) modalResult = mrCancel;
  Hide();
  app.FlushDirty();
  app.Platform().SetModal(nullptr);
  modal_ = false;
  return modalResult;
}

void Form::BringToFront() {
  HandleNeeded();
  App().FlushDirty();
  App().Platform().Raise(*this);
}

void Form::RemoveControl(Control* c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  if (it != controls_.end()) controls_.erase(it);
  if (capture == c) capture = nullptr;
}

Control* Form::ControlAt(Point client) const {
  if (client.x < 0 || client.y < 0 || client.x >= ClientWidth() || client.y >= ClientHeight()) return nullptr;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control* c = *it;
    if (c->align == Align::Client) return c;
    if (client.x >= c->left && client.y >= c->top && client.x < c->left + c->width && client.y < c->top + c->height)
      return c;
  }
  return nullptr;
}

}  // namespace ui
