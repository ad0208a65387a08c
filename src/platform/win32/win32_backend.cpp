#include "platform/win32/win32_backend.h"

#include "platform/win32/state.h"

namespace platform::win32 {

namespace {

// Posted to the application window: run the library's posted work.
constexpr UINT kWakeMessage = WM_APP + 1;

}  // namespace

LRESULT CALLBACK BackendState::AppProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) return KeepCreateParam(h, wp, lp);
  BackendState* s = StateOf(h);
  if (s != nullptr && msg == kWakeMessage) {
    s->wakePending = false;
    if (ui::Application::Exists()) {
      ui::Application& app = ui::App();
      app.RunPosted();
      app.FlushDirty();
      if (app.HasPosted() && !s->wakePending) {
        s->wakePending = true;
        PostMessageW(s->app, kWakeMessage, 0, 0);
      }
    }
    return 0;
  }
  if (auto r = TrayMessage(s, msg)) return *r;
  if (auto r = MenuMessage(s, h, msg, lp)) return *r;
  if (msg == WM_QUERYENDSESSION) return TRUE;
  if (s != nullptr && msg == WM_ENDSESSION) {
    // The session ends: everything closes as when the main form closes, and
    // the program ends before the answer, after which the system may end it.
    if (wp && ui::Application::Exists()) {
      ui::Application& app = ui::App();
      if (!app.Terminated()) {
        ui::input::EndSession();
        app.RunNested([&] { return app.Terminated(); });
      }
      if (s->backend.onSessionEnd) s->backend.onSessionEnd();
    }
    return 0;
  }
  if (s != nullptr && (msg == WM_DISPLAYCHANGE || msg == WM_SETTINGCHANGE)) s->ForgetMetrics();
  if (s != nullptr && msg == WM_TIMER) {
    // A tick may come from a loop not the program's (a box, a menu).
    s->ForgetMetrics();
    auto it = s->timers.find(wp);
    // A tick already queued when its timer was stopped finds nothing.
    if (it != s->timers.end()) ui::input::TimerTick(*it->second);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

Win32Backend::Win32Backend(ui::System& system, const ui::ProgramIdentity& identity)
    : Backend(system), s_(std::make_unique<BackendState>(identity, *this)) {
  s_->buttonClass = Wide(identity.className);
  s_->appClass = s_->buttonClass + L".Application";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = s_->instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpfnWndProc = &BackendState::AppProc;
  wc.lpszClassName = s_->appClass.c_str();
  RegisterClassExW(&wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &BackendState::FormProc;
  wc.lpszClassName = s_->buttonClass.c_str();
  RegisterClassExW(&wc);
  // The hidden window that owns every other: none of them gets a taskbar button.
  std::wstring title = Wide(identity.className);
  s_->app = CreateWindowExW(0, s_->appClass.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            s_->instance, s_.get());
}

Win32Backend::~Win32Backend() {
  for (auto& [id, t] : s_->timers) KillTimer(s_->app, id);
  if (s_->app != nullptr) {
    SetWindowLongPtrW(s_->app, GWLP_USERDATA, 0);
    DestroyWindow(s_->app);
  }
}

std::string Win32Backend::CannotRun() const {
  return s_->app == nullptr ? "the application window could not be made" : std::string();
}

ui::Size Win32Backend::ScreenSize() {
  auto& m = s_->metrics;
  if (!m.screen) m.screen = ui::Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return *m.screen;
}

ui::Rect Win32Backend::WorkArea() {
  auto& m = s_->metrics;
  if (!m.workArea) {
    RECT r{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0))
      m.workArea = ui::Rect{r.left, r.top, r.right, r.bottom};
    else
      m.workArea = ui::Rect{0, 0, ScreenSize().width, ScreenSize().height};
  }
  return *m.workArea;
}

int Win32Backend::PixelsPerInch() { return s_->Ppi(); }

ui::TimeOfDay Win32Backend::LocalTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

ui::Point Win32Backend::CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

void Win32Backend::SetCursorPos(ui::Point p) { ::SetCursorPos(p.x, p.y); }

// Down now, or pressed since the last query.
bool Win32Backend::AsyncKeyDown(uint16_t vk) { return (GetAsyncKeyState(vk) & 0x8001) != 0; }

void Win32Backend::SetForeground(Form* f) {
  HWND h = f != nullptr && f->HandleAllocated() ? WindowOf(f->Handle()) : s_->app;
  SetForegroundWindow(h);
}

bool Win32Backend::WaitAndDispatch() {
  if (s_->trayPending) {
    // The first buttons are drawn, then the icons go to the shell, before the
    // loop first waits.
    DispatchPending();
    s_->AddTrayIcons();
  }
  MSG msg;
  if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
  s_->ForgetMetrics();
  if (s_->DialogKey(msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void Win32Backend::DispatchPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    s_->ForgetMetrics();
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (s_->DialogKey(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Backend::Wake() {
  if (s_->wakePending) return;
  s_->wakePending = true;
  PostMessageW(s_->app, kWakeMessage, 0, 0);
}

void Win32Backend::StartTimer(ui::Timer& t, uint32_t ms) {
  auto [it, added] = s_->timerIds.try_emplace(&t, 0);
  if (added) {
    it->second = s_->nextTimerId++;
    s_->timers[it->second] = &t;
  }
  SetTimer(s_->app, it->second, std::clamp<UINT>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM), nullptr);
}

void Win32Backend::StopTimer(ui::Timer& t) {
  auto it = s_->timerIds.find(&t);
  if (it == s_->timerIds.end()) return;
  KillTimer(s_->app, it->second);
  s_->timers.erase(it->second);
  s_->timerIds.erase(it);
}

}  // namespace platform::win32
