#pragma once
#include <string>

#include "ui/types.h"

namespace ui {

class Form;

// The desktop services that the program calls directly.
namespace desktop {

Size ScreenSize();          // the primary display
Rect WorkArea();            // the desktop less the panels
TimeOfDay LocalTime();
int PixelsPerInch();
Point CursorPos();
void SetCursorPos(Point p);
// True when Shift is down now or was pressed since the previous query.
bool AsyncKeyDown(uint16_t vk);
void SetForegroundWindow(Form& f);
void ForegroundApplication();

}  // namespace desktop

// Held while the process lives; a second holder of the same name is refused.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // Takes the guard atomically; false if another process holds it.
  virtual bool Acquire(const std::string& name) = 0;
  virtual void Release() = 0;
};

}  // namespace ui
