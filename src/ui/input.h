#pragma once
// Entry points through which a backend delivers native input. Each one runs
// the program's handlers with exceptions shown, and brings native windows up
// to date before it returns. Input for a released form is dropped.
#include <optional>
#include <string>

#include "ui/types.h"

namespace ui {

class Control;
class Form;
class Timer;

namespace input {

void MouseDown(Form& f, MouseButton b, ShiftState s, Point screen);
void MouseMove(Form& f, ShiftState s, Point screen);
// window: the native window's size where the window system gave it another
// one than the form's (a window manager's); the context menu then follows a
// right release over that window's client area.
void MouseUp(Form& f, MouseButton b, ShiftState s, Point screen, std::optional<Size> window = std::nullopt);
// Another window took the mouse capture while a button was held on the form
// (a menu or a box opened meanwhile): the press ends there, its control getting
// the release outside itself, and no click; the later release is the pointer's.
void CaptureLost(Form& f);
// Keys go to the form's key preview, then to its dialog handling (Tab, Enter,
// Esc, Space, arrows in a radio group, F1 help).
void KeyDown(Form& f, uint16_t vk, ShiftState s);
// What native widgets report of a dialog control: a click of a push-button,
// check box or radio button; a field's new text as the user left it; an
// up-down arrow (+1 up, -1 down); the focus moving to the control.
void ControlClick(Control& c);
void ControlText(Control& c, const std::string& text);
void ControlStep(Control& c, int direction);
void ControlFocus(Control& c);
void CloseRequest(Form& f);
// F1 while a menu is open: general help through the window that last held
// the focus (took a key or a press), if it still exists.
void MenuHelp();
// The entry (its itemIndex) chosen in the menu a host shows
// (ui::kMenuShownByHost): the item's click handler runs from the loop, as
// after a choice in a menu of the backend's own. Nothing when that menu is
// gone.
void MenuChoice(int itemIndex);
// A window message for the form (the shell's notification-icon callback),
// handed to Form::Dispatch. Hidden forms get theirs too.
void WindowMessage(Form& f, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// The window system put the window elsewhere than the form asked (a window
// manager keeping it off a panel): the form's position follows the window,
// as where the system placed it is where it is. The size stays the form's.
void WindowMoved(Form& f, Point topLeft);
void TimerTick(Timer& t);
// The desktop session ends (log-out, shutdown, a termination request): the
// program ends as closing its main form does, whatever dialog is open, and
// the loop returns.
void EndSession();
// The window system is gone for good (the display's connection broke) and the
// process is about to end: the session ends as EndSession ends it, then every
// form is destroyed at once, so what their destruction saves is written. The
// loop never runs again; the backend touches no native object from here on.
void NativeSideGone();

}  // namespace input
}  // namespace ui
