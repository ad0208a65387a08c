#pragma once
// Entry points through which a backend delivers native input. Each one runs
// the program's handlers with exceptions shown, and brings native windows up
// to date before it returns. Input for a released form is dropped.
#include "ui/types.h"

namespace ui {

class Form;
class Timer;

namespace input {

void MouseDown(Form& f, MouseButton b, ShiftState s, Point screen);
void MouseMove(Form& f, ShiftState s, Point screen);
void MouseUp(Form& f, MouseButton b, ShiftState s, Point screen);
void KeyDown(Form& f, uint16_t vk, ShiftState s);
void CloseRequest(Form& f);
void TimerTick(Timer& t);

}  // namespace input
}  // namespace ui
