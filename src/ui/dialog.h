#pragma once
// What the dialogs share: finding their controls by name and freeing them
// when the caller is done.
#include <memory>
#include <string>
#include <string_view>

#include "ui/component.h"
#include "ui/exception.h"
#include "ui/form.h"

namespace ui {

template <class T>
void Bind(const Form& form, T*& field, std::string_view name) {
  field = form.Find<T>(name);
  if (field == nullptr) throw Exception(std::string(form.Name()) + " has no " + std::string(name));
}

struct DestroyComponent {
  void operator()(Component* c) const { Destroy(c); }
};

template <class T>
using DialogPtr = std::unique_ptr<T, DestroyComponent>;

}  // namespace ui
