#pragma once
// What a platform provides to the class library: the one interface a
// platform implements. The library keeps all window state and all the rules
// of ordering; a backend mirrors that state to native objects and feeds
// native input, time and metrics back through the entry points in
// ui/input.h. The system services (files, code page, guard, process) come
// from the System object the backend is given, which backends on the same
// operating system share.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/color.h"
#include "ui/font.h"
#include "ui/menu.h"
#include "ui/system.h"
#include "ui/types.h"

namespace ui {

class Form;
class Timer;
struct NotifyIconData;
using NativeHandle = uintptr_t;

enum class BoxIcon { Error, Information };

// A face the program names, and the installed faces that may draw it, best
// first, at a width in per cent of their own: a substitute drawn wider than
// the named face is narrowed so the designed layouts hold its texts. A
// platform that measures instead narrows whatever face draws it until each
// sample is no wider than in the named face.
struct FontSample {
  std::string_view text;
  int width;  // in the named face, in pixels at a pixel height of 1000
};
struct FontSubstitution {
  std::string_view family;
  std::span<const std::string_view> substitutes;
  int stretch = 100;
  std::span<const FontSample> samples = {};
};

// What a platform is told about the program it runs: the program's own
// knowledge, handed over as data.
struct ProgramIdentity {
  std::string_view instanceName;  // lower case, as window classes and file names use it
  std::string_view className;     // the program's name as desktops show it
  std::span<const FontSubstitution> fonts;
  // The writing system of the program's texts: its language tag ("ja") and
  // its name in a message ("Japanese"), so a platform can tell the user when
  // no installed font draws them.
  std::string_view textLanguage = {};
  std::string_view textLanguageName = {};
};

class Backend {
 public:
  explicit Backend(ui::System& system) : system_(system) {}
  virtual ~Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  ui::System& System() const { return system_; }

  // Desktop metrics and services.
  virtual Size ScreenSize() = 0;
  virtual Rect WorkArea() = 0;
  virtual int PixelsPerInch() = 0;
  virtual TimeOfDay LocalTime() = 0;
  virtual Point CursorPos() = 0;
  virtual void SetCursorPos(Point p) = 0;
  virtual bool AsyncKeyDown(uint16_t vk) = 0;
  virtual void SetForeground(Form* f) = 0;  // nullptr: the application itself

  virtual TextExtent MeasureText(const Font& font, const std::string& text) = 0;

  // The most native windows this desktop holds while its window manager and
  // server stay usable; the application's cap is never above it.
  virtual size_t WindowLimit() { return SIZE_MAX; }

  // Native windows.
  virtual NativeHandle CreateNativeWindow(Form& f) = 0;
  virtual void DestroyNativeWindow(Form& f, NativeHandle h) = 0;
  // Brings the native window up to the form's state; flags say what changed.
  virtual void UpdateNativeWindow(Form& f, uint8_t dirtyFlags) = 0;
  virtual void Raise(Form& f) = 0;
  // The innermost modal form, or nullptr when none runs. The library already
  // drops input to the other forms; the backend gets it for its own use.
  virtual void SetModal(Form* f) = 0;

  // Message loop. WaitAndDispatch blocks until something happened and handles
  // it; it returns false if no input can ever come (a scripted desktop that
  // ran out of script). DispatchPending handles what is waiting, never blocks.
  virtual bool WaitAndDispatch() = 0;
  virtual void DispatchPending() = 0;
  // Work was posted: make the loop run Application::RunPosted soon.
  virtual void Wake() = 0;

  virtual void StartTimer(Timer& t, uint32_t intervalMs) = 0;
  virtual void StopTimer(Timer& t) = 0;

  // Shows a popup menu and returns the chosen entry's itemIndex, or -1.
  virtual int TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) = 0;
  virtual void MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) = 0;
  // The notification area: NIM_ADD or NIM_DELETE of the record's icon; the
  // icon's mouse messages reach the record's window through
  // input::WindowMessage.
  virtual bool NotifyIcon(uint32_t message, const NotifyIconData& data) = 0;

  // The desktop's common dialogs: true when the user confirmed, and then the
  // argument holds the choice.
  virtual bool ChooseFont(Font& font) = 0;
  virtual bool ChooseColor(Color& color) = 0;
  // The help viewer and the shell; their answers are the platform's own.
  // Window 0 is the application's hidden window.
  virtual bool WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) = 0;
  virtual void ShellExecute(const std::string& verb, const std::string& file, const std::string& params,
                            const std::string& dir, int show) = 0;

 private:
  ui::System& system_;
};

}  // namespace ui
