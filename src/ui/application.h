#pragma once
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/screen.h"

namespace ui {

class Backend;
class Form;
class System;
struct Icon;

// The application object: owns the forms, runs the message loop and the
// queue of posted work, shows exceptions that handlers let escape.
class Application : public Component {
 public:
  Application(Backend& backend, std::vector<std::string> args);
  ~Application() override;

  static Application& Instance();
  static bool Exists();

  Backend& Platform() const { return backend_; }
  // The operating system's services, through the backend.
  ui::System& System() const;

  // The cursor table every form's controls draw from.
  ui::Screen screen;

  std::string title;
  std::string helpFile;
  // The program's main icon; backends show it for every window.
  const Icon* icon = nullptr;

  Form* MainForm() const { return mainForm_; }
  void FormGone(Form* f) {
    if (mainForm_ == f) mainForm_ = nullptr;
  }

  // Constructs T as the form that ends the application when closed (the first
  // one made this way), then raises its creation handler.
  template <class T, class... A>
  T* CreateForm(A&&... args);

  // Shows the main form and handles messages until Terminate's quit is reached.
  void Run();
  // Handles every message that is already waiting, then returns.
  void ProcessMessages();
  // Ends Run once the work posted before this call has been handled.
  void Terminate();
  // Destroys every form now, as the application's end does; only for an end
  // without the loop (input::NativeSideGone).
  void DestroyForms() { DestroyOwned(); }
  bool Terminated() const { return terminated_; }
  // Terminate was called: the loop ends at its next turn, and the program with it.
  bool Terminating() const { return quitPosted_; }

  // Runs a nested loop until done() holds (modal dialogs, menus of backends
  // that need one). Returns false if the desktop will never deliver input.
  bool RunNested(const std::function<bool()>& done);

  // Queues work for the loop, behind everything already queued. Work posted
  // for a target is dropped if the target is destroyed first.
  void Post(Component* target, std::function<void()> work);
  void CancelPosted(Component* target);
  // Runs the queued work (called by the backends' loops).
  void RunPosted();
  bool HasPosted() const { return !posted_.empty(); }

  // The standard exception box: the message, the title as caption, error icon.
  void ShowException(const std::exception& e);
  // Calls f; anything it throws is shown and swallowed.
  template <class F>
  void Guard(F&& f) noexcept;

  // Command line: ParamStr(0) is the executable's full path.
  int ParamCount() const { return static_cast<int>(args_.size()) - 1; }
  std::string ParamStr(int i) const;
  std::string ExeName() const { return ParamStr(0); }

  // Native windows alive now, and the most the program may hold at once:
  // kMaxWindows (the per-process limit of the platform the program was
  // designed for), or the backend's lower WindowLimit.
  size_t LiveWindows() const { return liveWindows_; }
  static constexpr size_t kMaxWindows = 10000;
  size_t windowCap = kMaxWindows;

  // The innermost form now running ShowModal, if any.
  Form* ModalForm() const { return modalForms_.empty() ? nullptr : modalForms_.back(); }
  void BeginModal(Form& f);
  void EndModal(Form& f);
  // The program's window that last held the keyboard focus, while it exists.
  Form* LastFocused() const { return lastFocused_; }
  void NoteFocus(Form* f) { lastFocused_ = f; }

  // Forms whose native window must be brought up to date before the loop waits.
  void MarkDirty(Form& f);
  void FlushDirty();
  // Brings one form's native window up to date now, outside the batch.
  void FlushNow(Form& f);
  void ForgetDirty(Form& f);

 private:
  friend class Form;  // counts the native windows
  void SetMainForm(Form* f);

  struct Posted {
    Component* target;
    std::function<void()> work;
  };

  Backend& backend_;
  std::vector<std::string> args_;
  Form* mainForm_ = nullptr;
  std::deque<Posted> posted_;
  bool terminated_ = false;
  bool quitPosted_ = false;
  std::vector<Form*> dirty_;
  std::vector<Form*> modalForms_;
  Form* lastFocused_ = nullptr;
  size_t liveWindows_ = 0;
};

// The global reference that every form reaches the application through.
inline Application& App() { return Application::Instance(); }

// Copies a path with everything from the file name's last dot replaced by ext
// (a name without a dot gets ext appended).
std::string ChangeFileExt(const std::string& path, const std::string& ext);

}  // namespace ui

#include "ui/application_inl.h"
