#pragma once
// Template members of Application.
#include "ui/form.h"

namespace ui {

template <class T, class... A>
T* Application::CreateForm(A&&... args) {
  T* f = new T(this, std::forward<A>(args)...);
  if (mainForm_ == nullptr) SetMainForm(f);
  f->AfterConstruction();
  return f;
}

template <class F>
void Application::Guard(F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

}  // namespace ui
