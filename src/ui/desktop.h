#pragma once
#include <cstdint>
#include <string>

#include "ui/types.h"

namespace ui {

class Form;
using NativeHandle = uintptr_t;

// The desktop services that the program calls directly.
namespace desktop {

Size ScreenSize();  // the primary display
Rect WorkArea();    // the desktop less the panels
TimeOfDay LocalTime();
int PixelsPerInch();
Point CursorPos();
void SetCursorPos(Point p);
// True when Shift is down now or was pressed since the previous query.
bool AsyncKeyDown(uint16_t vk);
void SetForegroundWindow(Form& f);
void ForegroundApplication();

// Help viewer requests, with the window they are made for (0: the
// application's hidden window).
constexpr uint32_t HELP_CONTEXT = 1;
constexpr uint32_t HELP_QUIT = 2;
bool WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data);
// What a help viewer shows when it cannot open a document: an error box with
// the application's title, naming it. Backends that are the viewer call it.
void ReportHelpFailure(const std::string& document);

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
// Hands a file or address to the shell to be opened; an empty verb is the
// shell's default action.
void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                  int show);

}  // namespace desktop

}  // namespace ui
