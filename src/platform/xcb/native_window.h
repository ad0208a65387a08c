#pragma once
// The native window every form gets on X11, whichever kind it is (a button
// window of this layer, or a dialog of the toolkit). The library's handle is
// its address.
#include <algorithm>
#include <cstdint>

#include "ui/backend.h"
#include "ui/form.h"

namespace platform::xcb {

// X11 holds window sizes and positions in 16 bits.
inline int ClampCoord(int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); }
inline int ClampExtent(int32_t v) { return std::clamp<int32_t>(v, 1, 32767); }

class NativeWindow {
 public:
  explicit NativeWindow(ui::Form& f) : form_(f) {}
  virtual ~NativeWindow() = default;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  ui::Form& form() const { return form_; }
  ui::NativeHandle Handle() { return reinterpret_cast<ui::NativeHandle>(this); }
  static NativeWindow& Of(ui::NativeHandle h) { return *reinterpret_cast<NativeWindow*>(h); }

  // Brings the window up to the form's state; flags say what changed.
  virtual void Update(uint8_t flags) = 0;
  // Raises the window, and with activate asks for the keyboard focus too.
  virtual void Raise(bool activate) = 0;
  // Destroys the window, at once or, while its own event is being handled,
  // once that is done.
  virtual void Destroy() = 0;

 private:
  ui::Form& form_;
};

}  // namespace platform::xcb
