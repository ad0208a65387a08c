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
// The same box when the system has no program that shows web pages.
void ReportNoBrowser(const std::string& document);
// The page shipped beside a help document that forwards a browser to the
// document at a context's topic: "folder/name-context-N.html" for
// "folder/name.html". A browser cannot be handed the topic itself: openers
// drop a file address's fragment, and a forward written as an absolute
// address breaks where the browser sees another file system (Wine).
std::string HelpContextPage(const std::string& document, uint32_t context);

constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
// Hands a file or address to the shell to be opened; an empty verb is the
// shell's default action.
void ShellExecute(const std::string& verb, const std::string& file, const std::string& params, const std::string& dir,
                  int show);

}  // namespace desktop

}  // namespace ui
