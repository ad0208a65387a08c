#include "ui/component.h"

#include "ui/application.h"

namespace ui {

Component::Component(Component* owner) : owner_(owner) {
  if (owner_ == nullptr) return;
  prevSibling_ = owner_->lastOwned_;
  if (prevSibling_ != nullptr)
    prevSibling_->nextSibling_ = this;
  else
    owner_->firstOwned_ = this;
  owner_->lastOwned_ = this;
}

Component::~Component() {
  DestroyOwned();
  if (pendingPosts_ != 0 && Application::Exists()) Application::Instance().CancelPosted(this);
  if (owner_ == nullptr) return;
  if (prevSibling_ != nullptr)
    prevSibling_->nextSibling_ = nextSibling_;
  else
    owner_->firstOwned_ = nextSibling_;
  if (nextSibling_ != nullptr)
    nextSibling_->prevSibling_ = prevSibling_;
  else
    owner_->lastOwned_ = prevSibling_;
}

void Component::DestroyOwned() {
  // From the last made to the first. One already being destroyed further up
  // the stack (a box shown by its destroy handler, whose loop ends the
  // program) is left to that destruction, which deletes it when it returns.
  for (;;) {
    Component* c = lastOwned_;
    while (c != nullptr && c->destroying_) c = c->prevSibling_;
    if (c == nullptr) return;
    Destroy(c);
  }
}

void Destroy(Component* c) {
  if (c == nullptr || c->destroying_) return;
  c->destroying_ = true;
  c->BeforeDestruction();
  c->DestroyOwned();
  delete c;
}

}  // namespace ui
