#include "ui/timer.h"

#include "ui/application.h"
#include "ui/backend.h"

namespace ui {

Timer::~Timer() {
  if (armed_) App().Platform().StopTimer(*this);
}

void Timer::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  Update();
}

void Timer::SetInterval(uint32_t ms) {
  if (interval_ == ms) return;
  interval_ = ms;
  Update();
}

void Timer::Update() {
  Backend& b = App().Platform();
  if (armed_) {
    b.StopTimer(*this);
    armed_ = false;
  }
  if (enabled_ && interval_ != 0 && OnTimer) {
    b.StartTimer(*this, interval_);
    armed_ = true;
  }
}

void Timer::Tick() {
  if (armed_ && enabled_ && OnTimer) OnTimer(this);
}

}  // namespace ui
