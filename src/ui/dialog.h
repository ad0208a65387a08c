#pragma once
// What the dialogs share: a layout table whose rows also name the form's
// field for each control, and freeing a dialog when the caller is done.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "ui/component.h"
#include "ui/controls.h"
#include "ui/exception.h"
#include "ui/form.h"

namespace ui {

template <class M>
struct FieldOf;
template <class F, class C>
struct FieldOf<C * F::*> {
  using Form = F;
  using Control = C;
};

// A row of a form's layout: the control, and where the form keeps it.
template <class F>
struct ControlRow {
  ControlDesc desc;
  void (*bind)(F& form, Control& made);
};

// Keeps the made control in the field, which must be of its kind.
template <auto Field>
void Into(typename FieldOf<decltype(Field)>::Form& form, Control& made) {
  auto* c = dynamic_cast<typename FieldOf<decltype(Field)>::Control*>(&made);
  if (c == nullptr) throw Exception(std::string(form.Name()) + ": " + made.Name() + " is of another kind");
  form.*Field = c;
}

// Makes the rows' controls in order, as BuildControls does, and fills the
// form's fields with them.
template <class F, size_t N>
void BuildControls(F& form, const ControlRow<F> (&rows)[N], ControlFactory custom = nullptr) {
  std::array<ControlDesc, N> table;
  for (size_t i = 0; i < N; ++i) table[i] = rows[i].desc;
  BuildControls(form, table, custom);
  for (const ControlRow<F>& row : rows) {
    if (row.bind != nullptr) row.bind(form, *form.FindControl(row.desc.name));
  }
}

struct DestroyComponent {
  void operator()(Component* c) const { Destroy(c); }
};

template <class T>
using DialogPtr = std::unique_ptr<T, DestroyComponent>;

}  // namespace ui
