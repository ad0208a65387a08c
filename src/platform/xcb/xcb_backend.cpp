#include "platform/xcb/xcb_backend.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "ui/application.h"
#include "ui/input.h"
#include "ui/timer.h"

namespace platform::xcb {

namespace {

// SIGTERM (what a session manager sends at log-out), SIGHUP and SIGINT end
// the session as the desktop's own log-out would. The handler only writes a
// byte; the loop reads it and ends the program with its settings saved. A
// second signal finds the default action back and ends the process at once.
// Watched from the start, before the toolkit runs.
int g_signalPipe[2] = {-1, -1};

void OnSessionSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void WatchSessionSignals() {
  if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = OnSessionSignal;
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

xcb_screen_t* ScreenOf(xcb_connection_t* c, int number) {
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < number && it.rem > 0; ++i) xcb_screen_next(&it);
  return it.rem > 0 ? it.data : nullptr;
}

}  // namespace

std::string QtOption(int argc, char** argv, std::string_view option) {
  // Read as Qt reads its options: "--x" is "-x", and an option's value is
  // never taken for an option.
  static constexpr std::string_view kWithValue[] = {
      "-display",         "-name",        "-platform",    "-platformpluginpath", "-plugin", "-platformtheme",
      "-qwindowgeometry", "-qwindowicon", "-qwindowtitle"};
  std::string value;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--")) arg.remove_prefix(1);
    if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) == std::end(kWithValue)) continue;
    if (arg == option) value = argv[i + 1];
    ++i;
  }
  return value;
}

std::string DisplayName(int argc, char** argv) {
  std::string name = QtOption(argc, argv, "-display");
  if (name.empty())
    if (const char* d = std::getenv("DISPLAY")) name = d;
  return name;
}

MakeToolkitFn LoadToolkitModule(ui::System& system, std::string& why) {
  // Beside the executable in the build; in the library folder once installed.
  const std::string exe = system.ExecutablePath(nullptr);
  const std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
  const std::string installed = dir + ZORPLIN_MODULE_DIR;
  why.clear();
  for (const std::string& path : {dir + "libzorplin_qt.so", installed + "/libzorplin_qt.so"}) {
    if (::access(path.c_str(), R_OK) != 0) continue;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      why = ::dlerror();
      return nullptr;
    }
    if (auto make = reinterpret_cast<MakeToolkitFn>(::dlsym(module, kMakeToolkitSymbol))) return make;
    why = path + " has no " + kMakeToolkitSymbol;
    return nullptr;
  }
  why = "its Qt module libzorplin_qt.so is neither in " + dir + " nor in " + installed;
  return nullptr;
}

XcbBackend::XcbBackend(int& argc, char** argv, ui::System& system, const ProgramIdentity& identity,
                       ToolkitLoader loader)
    : Backend(system), argc_(argc), argv_(argv), identity_(identity), loader_(loader) {
  const std::string name = DisplayName(argc, argv);
  int number = 0;
  c_ = xcb_connect(name.empty() ? nullptr : name.c_str(), &number);
  if (xcb_connection_has_error(c_) != 0) return;
  screen_ = ScreenOf(c_, number);
  if (screen_ == nullptr) return;
  WatchSessionSignals();
  metrics_ = std::make_unique<ScreenMetrics>(c_, screen_, system);
  fonts_ = std::make_unique<Fonts>(identity);
  buttons_ = ButtonWindows::Open(c_, screen_, *metrics_, *fonts_, palette_, identity);
}

XcbBackend::~XcbBackend() {
  // The toolkit first: its bridge reads the button windows.
  if (buttons_) buttons_->Observe(nullptr);
  if (buttons_) buttons_->UseToolkit(nullptr);
  toolkit_.reset();
  buttons_.reset();
  std::free(held_);
  fonts_.reset();
  metrics_.reset();
  // What is left of the windows goes with the connection, in one step.
  if (c_ != nullptr) xcb_disconnect(c_);
}

std::string XcbBackend::CannotRun(bool* noDisplay) const {
  if (noDisplay != nullptr) *noDisplay = false;
  if (c_ == nullptr || xcb_connection_has_error(c_) != 0 || screen_ == nullptr) {
    if (noDisplay != nullptr) *noDisplay = true;
    return "no X display to show the buttons on";
  }
  // The buttons are X windows: a toolkit on another platform could not
  // reach them.
  if (const std::string p = QtOption(argc_, argv_, "-platform"); !p.empty() && p != "xcb" && !p.starts_with("xcb:"))
    return "the buttons need an X display, and -platform names \"" + p + "\"";
  if (!buttons_) return "the X display's screen is not 24-bit TrueColor";
  return {};
}

Size XcbBackend::ScreenSize() { return metrics_->PrimarySize(); }
Rect XcbBackend::WorkArea() { return metrics_->WorkArea(); }
int XcbBackend::PixelsPerInch() { return metrics_->PixelsPerInch(); }

// An X server keeps about 200 KiB for every window a window manager manages,
// and the window manager's work per new window grows with their number: one
// runaway press left the desktop usable again with the box shown after 12 s
// at 1,000 windows, but only after 6 minutes at 2,000, and at 10,000 the
// server took 2 GB (bench/runaway_bench.py, Xvfb and openbox).
size_t XcbBackend::WindowLimit() { return 1000; }

TimeOfDay XcbBackend::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(now.tv_nsec / 1000000)};
}

// The X server's pointer, exact in device pixels.
Point XcbBackend::CursorPos() {
  if (gone_) return {};
  Point p{};
  if (auto* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, Root()), nullptr)) {
    const Point o = metrics_->Origin();
    p = {r->root_x - o.x, r->root_y - o.y};
    std::free(r);
  }
  return p;
}

void XcbBackend::SetCursorPos(Point p) {
  if (gone_) return;
  const Point o = metrics_->Origin();
  xcb_warp_pointer(c_, XCB_NONE, Root(), 0, 0, 0, 0, static_cast<int16_t>(ClampCoord(p.x + o.x)),
                   static_cast<int16_t>(ClampCoord(p.y + o.y)));
  xcb_flush(c_);
}

bool XcbBackend::AsyncKeyDown(uint16_t vk) {
  if (vk != VK_SHIFT || gone_) return false;
  // Every latch is taken, so none answers a later query.
  bool latched = buttons_->TakeShiftLatch();
  if (toolkit_ && toolkit_->TakeShiftLatch()) latched = true;
  bool held = false;
  if (auto* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, Root()), nullptr)) {
    held = (r->mask & XCB_MOD_MASK_SHIFT) != 0;
    std::free(r);
  }
  return held || latched;
}

void XcbBackend::SetForeground(Form* f) {
  if (f == nullptr || !f->HandleAllocated() || gone_) return;
  NativeWindow::Of(f->Handle()).Raise(true);
}

TextExtent XcbBackend::MeasureText(const Font& font, const std::string& text) {
  return fonts_->Measure(font, PixelsPerInch(), text);
}

NativeHandle XcbBackend::CreateNativeWindow(Form& f) {
  // A form with a border is a dialog; every other one a button window.
  NativeWindow* w = f.borderStyle != BorderStyle::None ? Toolkit().CreateDialog(f) : buttons_->Create(f);
  return w->Handle();
}

// With the X connection gone the native objects stay as they are: the
// process ends right after the forms.
void XcbBackend::DestroyNativeWindow(Form&, NativeHandle h) {
  if (gone_) return;
  // An icon outlives its window on no desktop of ours.
  if (toolkit_)
    toolkit_->DropTrayIcons(h);
  else
    std::erase_if(icons_, [h](const NotifyIconData& d) { return d.hWnd == h; });
  NativeWindow::Of(h).Destroy();
}

void XcbBackend::UpdateNativeWindow(Form& f, uint8_t flags) {
  if (!gone_) NativeWindow::Of(f.Handle()).Update(flags);
}

void XcbBackend::Raise(Form& f) {
  if (!gone_) NativeWindow::Of(f.Handle()).Raise(false);
}

// Nothing to mirror: the button windows ask App().ModalForm() when input
// arrives, and ui::input drops what a modal form shuts out.
void XcbBackend::SetModal(Form*) {}

bool XcbBackend::WaitAndDispatch() { return Toolkit().WaitAndDispatch(); }
void XcbBackend::DispatchPending() { Toolkit().DispatchPending(); }

void XcbBackend::Wake() {
  if (toolkit_)
    toolkit_->Wake();
  else
    wakePending_ = true;
}

void XcbBackend::StartTimer(Timer& t, uint32_t ms) {
  if (toolkit_) {
    toolkit_->StartTimer(t, ms);
    return;
  }
  // Armed again: the new interval, in its first place.
  auto it = std::find_if(timers_.begin(), timers_.end(), [&t](const auto& e) { return e.first == &t; });
  if (it != timers_.end())
    it->second = ms;
  else
    timers_.emplace_back(&t, ms);
}

void XcbBackend::StopTimer(Timer& t) {
  if (toolkit_) {
    toolkit_->StopTimer(t);
    return;
  }
  std::erase_if(timers_, [&t](const auto& e) { return e.first == &t; });
}

int XcbBackend::TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) {
  return gone_ ? -1 : Toolkit().TrackPopupMenu(entries, at);
}

void XcbBackend::MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
  if (gone_) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  buttons_->DestroyLeftStanding();
  Toolkit().MessageBox(caption, text, icon);
}

bool XcbBackend::NotifyIcon(uint32_t message, const NotifyIconData& data) {
  if (gone_) return false;
  if (toolkit_) return toolkit_->NotifyIcon(message, data);
  // The record is kept until the toolkit runs, which is the loop's first
  // turn: the registration follows the first button on the screen.
  auto same = [&data](const NotifyIconData& d) { return d.hWnd == data.hWnd && d.uID == data.uID; };
  auto it = std::find_if(icons_.begin(), icons_.end(), same);
  if (message == NIM_DELETE) {
    if (it == icons_.end()) return false;
    icons_.erase(it);
    return true;
  }
  if (message != NIM_ADD || it != icons_.end() || data.hWnd == 0) return false;
  icons_.push_back(data);
  return true;
}

bool XcbBackend::ChooseFont(Font& font) { return Toolkit().ChooseFont(font); }
bool XcbBackend::ChooseColor(Color& color) { return Toolkit().ChooseColor(color); }

bool XcbBackend::WinHelp(NativeHandle window, const std::string& file, uint32_t command, uint32_t data) {
  return Toolkit().WinHelp(window, file, command, data);
}

void XcbBackend::ShellExecute(const std::string& verb, const std::string& file, const std::string& params,
                              const std::string& dir, int show) {
  Toolkit().ShellExecute(verb, file, params, dir, show);
}

platform::xcb::Toolkit& XcbBackend::Toolkit() {
  if (toolkit_) return *toolkit_;
  // What the program drew so far is on its way before the toolkit loads.
  xcb_flush(c_);
  std::string why;
  MakeToolkitFn make = loader_(System(), why);
  if (make == nullptr) {
    std::fprintf(stderr, "%s: cannot start its toolkit: %s.\n", std::string(identity_.instanceName).c_str(),
                 why.c_str());
    std::_Exit(2);
  }
  toolkit_.reset(make(ToolkitStart{&argc_, argv_, &System(), &identity_, this}));
  buttons_->UseToolkit(toolkit_.get());
  // What was asked before it ran, in the order asked.
  std::vector<std::pair<Timer*, uint32_t>> timers = std::move(timers_);
  for (auto& [timer, ms] : timers) toolkit_->StartTimer(*timer, ms);
  std::vector<NotifyIconData> icons = std::move(icons_);
  for (const NotifyIconData& d : icons) toolkit_->NotifyIcon(NIM_ADD, d);
  if (wakePending_) toolkit_->Wake();
  wakePending_ = false;
  return *toolkit_;
}

int XcbBackend::ConnectionFd() const { return xcb_get_file_descriptor(c_); }

void XcbBackend::ConnectionReadable() {
  while (!gone_) {
    xcb_generic_event_t* e = held_ != nullptr ? held_ : xcb_poll_for_event(c_);
    held_ = nullptr;
    if (e == nullptr) break;
    // Errors of requests nobody waits for (a window destroyed meanwhile) are no news.
    if (e->response_type != 0) {
      metrics_->Handle(e);
      buttons_->Handle(e);
    }
    std::free(e);
  }
  if (xcb_connection_has_error(c_) != 0) DisplayGone();
}

int XcbBackend::SignalFd() const { return g_signalPipe[0]; }

void XcbBackend::SignalReadable() {
  char buf[16];
  while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
  }
  if (!Application::Exists()) return;
  input::EndSession();
  // The toolkit's own nested loops (a menu, a message box, a common dialog) end too.
  if (toolkit_) toolkit_->CloseAll();
}

bool XcbBackend::BeforeSleep() {
  if (gone_) return false;
  // Requests made while handling timers and posted work leave before the loop sleeps.
  xcb_flush(c_);
  if (held_ == nullptr) held_ = xcb_poll_for_queued_event(c_);
  return held_ != nullptr || xcb_connection_has_error(c_) != 0;
}

void XcbBackend::Flush() {
  if (!gone_) xcb_flush(c_);
}

void XcbBackend::UsePalette(const std::vector<std::pair<int, uint32_t>>& colours) {
  Palette desktop = palette_;
  for (auto [index, rgb] : colours) desktop.Set(index, rgb);
  if (desktop == palette_) return;
  palette_ = desktop;
  buttons_->Repaint();
}

AccessibleHost& XcbBackend::Buttons() { return buttons_->Accessible(); }
void XcbBackend::Observe(ButtonObserver* observer) { buttons_->Observe(observer); }

// The X connection broke: the session ends without the display (the forms
// are destroyed, so the settings are written from the program's state) and
// the process ends at once, as nothing is left to talk to.
void XcbBackend::DisplayGone() {
  if (gone_ || !Application::Exists()) return;
  gone_ = true;
  std::fprintf(stderr, "%s: the X connection broke; the settings are written before the program ends.\n",
               std::string(identity_.instanceName).c_str());
  input::NativeSideGone();
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace platform::xcb
