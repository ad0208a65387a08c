#include "ui/form.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/controls.h"
#include "ui/exception.h"

namespace ui {

Form::Form(Component* owner) : Component(owner), font_(DefaultFormFont()) {}

Form::~Form() {
  Application& app = App();
  if (app.LastFocused() == this) app.NoteFocus(nullptr);
  app.ForgetDirty(*this);
  // Gone while still on the modal stack (its loop never ended normally).
  if (modal_) app.EndModal(*this);
  if (handle_ != 0) {
    app.Platform().DestroyNativeWindow(*this, handle_);
    handle_ = 0;
    --app.liveWindows_;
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
  dirty_ |= flags;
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
  if (app.liveWindows_ >= app.windowCap) {
    throw EOutOfResources("ウィンドウを作成できません。ウィンドウの数が上限 (" + std::to_string(app.windowCap) +
                          ") に達しています。");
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
  ++app.liveWindows_;
  dirty_ = 0;
  return handle_;
}

ui::TextExtent Form::TextExtent(const std::string& text) {
  HandleNeeded();
  return App().Platform().MeasureText(font_, text);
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
    // A window's first showing reaches the screen at once, where OnShow put
    // it: a handler that makes many windows maps each one as it is made, as
    // a server maps a window fastest before the next is made.
    if (!everShown_ && visible_) {
      everShown_ = true;
      Changed(kDirtyVisible);
      App().FlushNow(*this);
      return;
    }
  } else {
    visible_ = false;
    capture_ = nullptr;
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
  } else if (action == CloseAction::Hide) {
    Hide();
  } else {
    Release();
  }
}

void Form::Release() {
  if (released_) return;
  released_ = true;
  capture_ = nullptr;
  App().Post(this, [this] { FreeReleased(); });
}

void Form::FreeReleased() {
  // A menu or dialog opened by one of the form's own handlers runs a nested
  // loop; freeing the form there would pull it from under that handler.
  if (handlersRunning_ != 0) {
    freeWhenIdle_ = true;
    return;
  }
  Destroy(this);
}

void Form::HandlersDone() {
  if (--handlersRunning_ != 0 || !freeWhenIdle_) return;
  freeWhenIdle_ = false;
  App().Post(this, [this] { FreeReleased(); });
}

int32_t Form::ShowModal() {
  if (visible_ || modal_) throw Exception("表示中のウィンドウはモーダルにできません");
  Application& app = App();
  // A window the system refuses must leave no modal state behind, or every
  // other window would stay shut out.
  HandleNeeded();
  modal_ = true;
  modalResult = mrNone;
  app.BeginModal(*this);
  Show();
  if (activeControl_ == nullptr || !activeControl_->CanFocus()) {
    std::vector<Control*> seq = TabSequence();
    if (!seq.empty()) SetActiveControl(seq.front());
  }
  bool live = app.RunNested([&] { return modalResult != mrNone || app.Terminated(); });
  if (!live && modalResult == mrNone) modalResult = mrCancel;
  Hide();
  app.FlushDirty();
  app.EndModal(*this);
  modal_ = false;
  return modalResult;
}

void Form::SetActiveControl(Control* c) {
  if (activeControl_ == c) return;
  // A number field shows the value its up-down took once the user leaves it,
  // so what OK takes is what the dialog shows.
  if (auto* e = dynamic_cast<Edit*>(activeControl_); e != nullptr && e->upDown != nullptr) e->upDown->ShowPosition();
  activeControl_ = c;
  Changed(kDirtyLook);
}

Control* Form::FindControl(std::string_view name) const {
  for (Control* c : controls_) {
    if (c->Name() == name) return c;
  }
  return nullptr;
}

std::vector<Control*> Form::TabOrdered(const Control* container) const {
  std::vector<Control*> out;
  for (Control* c : controls_) {
    if (c->container == container && (c->tabStop || c->IsContainer())) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](Control* a, Control* b) { return a->tabOrder < b->tabOrder; });
  return out;
}

std::vector<Control*> Form::TabSequence() const {
  std::vector<Control*> out;
  auto walk = [&](auto& self, const Control* container) -> void {
    for (Control* c : TabOrdered(container)) {
      if (c->IsContainer()) {
        if (c->Enabled() && c->Showing()) self(self, c);
      } else if (c->CanFocus()) {
        out.push_back(c);
      }
    }
  };
  walk(walk, nullptr);
  return out;
}

void Form::BringToFront() {
  HandleNeeded();
  App().FlushDirty();
  App().Platform().Raise(*this);
}

void Form::RemoveControl(Control* c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  if (it != controls_.end()) controls_.erase(it);
  if (capture_ == c) capture_ = nullptr;
  if (hover_ == c) hover_ = nullptr;
  if (activeControl_ == c) activeControl_ = nullptr;
}

Control* Form::ControlAt(Point client) const {
  if (!ClientContains(client)) return nullptr;
  // Later controls lie above earlier ones, and a container's controls are
  // made after it, so the last hit is the one on top.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control* c = *it;
    if (!c->Showing()) continue;
    if (c->ClientBounds().Contains(client)) return c;
  }
  return nullptr;
}

}  // namespace ui
