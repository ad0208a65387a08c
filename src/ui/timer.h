#pragma once
#include <cstdint>

#include "ui/component.h"
#include "ui/events.h"

namespace ui {

// A message-loop timer: ticks arrive as ordinary messages, also inside the
// nested loops of menus and dialogs. An interval of 0 never ticks.
class Timer : public Component {
 public:
  explicit Timer(Component* owner) : Component(owner) {}
  ~Timer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t ms);

  NotifyEvent OnTimer;

  // Called by the backend at each tick.
  void Tick();

 private:
  void Update();

  bool enabled_ = true;
  uint32_t interval_ = 1000;
  bool armed_ = false;
};

}  // namespace ui
