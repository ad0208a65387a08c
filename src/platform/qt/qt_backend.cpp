#include "platform/qt/qt_backend.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTime>
#include <algorithm>
#include <cstdlib>

#include "platform/qt/state.h"
#include "ui/application.h"
#include "ui/input.h"
#include "ui/timer.h"

namespace platform::qt {

namespace {

// Runs the library's posted work when Qt delivers the wake-up event.
class Waker : public QObject {
 public:
  explicit Waker(State& s) : s_(s) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    s_.wakePending = false;
    if (Application::Exists()) {
      Application& app = App();
      app.RunPosted();
      app.FlushDirty();
      if (app.HasPosted() && !s_.wakePending) {
        s_.wakePending = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
      }
    }
    return true;
  }

 private:
  State& s_;
};

// Reports F1 in an open menu to the library.
class MenuHelpFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1) return false;
    input::MenuHelp();
    return true;
  }
};

}  // namespace

QtBackend::QtBackend(int& argc, char** argv, ui::System& system, const ProgramIdentity& identity)
    : Backend(system), s_(std::make_unique<State>(argc, argv)) {
  QApplication::setQuitOnLastWindowClosed(false);
  xcb_connection_t* xcb = nullptr;
  if (auto* x11 = s_->app.nativeInterface<QNativeInterface::QX11Application>()) xcb = x11->connection();
  s_->buttons = xcb::ButtonWindows::Open(xcb, s_->look, identity);
  // The program names faces the desktop may not have; draw them with what it has.
  auto text = [](std::string_view v) { return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); };
  for (const FontSubstitution& f : identity.fonts) {
    QStringList substitutes;
    for (std::string_view name : f.substitutes) substitutes << text(name);
    QFont::insertSubstitutions(text(f.family), substitutes);
  }
  s_->waker = new Waker(*s_);
}

QtBackend::~QtBackend() {
  s_->timers.clear();
  delete s_->waker;
  s_->buttons.reset();
}

std::string QtBackend::CannotRun() const {
  auto* x11 = s_->app.nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr)
    return "the buttons need an X display, and Qt runs on \"" + QGuiApplication::platformName().toStdString() + "\"";
  if (!s_->buttons) return "the X display's screen is not 24-bit TrueColor";
  return {};
}

Size QtBackend::ScreenSize() {
  QScreen* sc = QGuiApplication::primaryScreen();
  if (sc == nullptr) return {640, 480};
  QRect g = sc->geometry();
  return {g.width(), g.height()};
}

Rect QtBackend::WorkArea() {
  QScreen* sc = QGuiApplication::primaryScreen();
  if (sc == nullptr) return {0, 0, 640, 480};
  QRect g = sc->availableGeometry();
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

int QtBackend::PixelsPerInch() {
  QScreen* sc = QGuiApplication::primaryScreen();
  return sc == nullptr ? 96 : std::max(1, qRound(sc->logicalDotsPerInch()));
}

TimeOfDay QtBackend::LocalTime() {
  QTime t = QTime::currentTime();
  return {t.hour(), t.minute(), t.second(), t.msec()};
}

Point QtBackend::CursorPos() {
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void QtBackend::SetCursorPos(Point p) { QCursor::setPos(ClampCoord(p.x), ClampCoord(p.y)); }

bool QtBackend::AsyncKeyDown(uint16_t vk) {
  if (vk != VK_SHIFT) return false;
  // Both latches are taken, so neither answers a later query.
  bool latched = s_->buttons->TakeShiftLatch();
  latched = s_->shiftLatched || latched;
  s_->shiftLatched = false;
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0 || latched;
}

void QtBackend::SetForeground(Form* f) {
  if (f == nullptr || !f->HandleAllocated()) return;
  NativeWindow::Of(f->Handle()).Raise(true);
}

TextExtent QtBackend::MeasureText(const Font& font, const std::string& text) {
  QFontMetrics m(s_->look.FontFor(font, PixelsPerInch()));
  return {m.horizontalAdvance(Q(text)), m.height()};
}

NativeHandle QtBackend::CreateNativeWindow(Form& f) {
  UseApplicationIcon(*s_);
  // A form with a border is a dialog; every other one a button window.
  NativeWindow* w = f.borderStyle != BorderStyle::None ? CreateDialogWindow(*s_, f) : s_->buttons->Create(f);
  return w->Handle();
}

void QtBackend::DestroyNativeWindow(Form&, NativeHandle h) {
  DropTrayIcons(*s_, h);
  NativeWindow::Of(h).Destroy();
}

void QtBackend::UpdateNativeWindow(Form& f, uint8_t flags) { NativeWindow::Of(f.Handle()).Update(flags); }

void QtBackend::Raise(Form& f) { NativeWindow::Of(f.Handle()).Raise(false); }

// Nothing to mirror: the button windows' event filter asks App().ModalForm()
// when input arrives, and ui::input drops what a modal form shuts out.
void QtBackend::SetModal(Form*) {}

bool QtBackend::WaitAndDispatch() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return true;
}

void QtBackend::DispatchPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtBackend::Wake() {
  if (s_->wakePending) return;
  s_->wakePending = true;
  QCoreApplication::postEvent(s_->waker, new QEvent(QEvent::User));
}

void QtBackend::StartTimer(Timer& t, uint32_t ms) {
  auto& slot = s_->timers[&t];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    Timer* target = &t;
    QObject::connect(slot.get(), &QTimer::timeout, [target] { input::TimerTick(*target); });
  }
  slot->start(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)));
}

void QtBackend::StopTimer(Timer& t) {
  auto it = s_->timers.find(&t);
  if (it == s_->timers.end()) return;
  // The tick being handled may be this timer's own: let Qt drop it later.
  it->second->stop();
  it->second.release()->deleteLater();
  s_->timers.erase(it);
}

int QtBackend::TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) {
  QMenu menu;
  std::vector<std::pair<QAction*, int>> actions;
  for (const MenuEntry& e : entries) {
    if (e.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(Q(e.caption));
    a->setEnabled(e.enabled);
    if (e.checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    actions.emplace_back(a, e.itemIndex);
  }
  menu.installEventFilter(new MenuHelpFilter(&menu));
  QAction* chosen = menu.exec(QPoint(ClampCoord(at.x), ClampCoord(at.y)));
  for (auto& [a, index] : actions) {
    if (a == chosen) return index;
  }
  return -1;
}

void QtBackend::MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
  QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information, Q(caption), Q(text),
                  QMessageBox::Ok);
  box.exec();
}

// An X server keeps about 200 KiB for every window a window manager manages,
// and the window manager's work per new window grows with their number: one
// runaway press left the desktop usable again with the box shown after 12 s
// at 1,000 windows, but only after 6 minutes at 2,000, and at 10,000 the
// server took 2 GB (bench/runaway_bench.py, Xvfb and openbox).
size_t QtBackend::WindowLimit() { return 1000; }

std::string QtBackend::DisplayName(int argc, char** argv) {
  // Read as Qt reads its options: "--x" is "-x", and an option's value is
  // never taken for an option.
  static constexpr std::string_view kWithValue[] = {"-name",        "-platform",      "-platformpluginpath",
                                                    "-plugin",      "-platformtheme", "-qwindowgeometry",
                                                    "-qwindowicon", "-qwindowtitle"};
  std::string name;
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--")) arg.remove_prefix(1);
    if (arg == "-display")
      name = argv[++i];
    else if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) != std::end(kWithValue))
      ++i;
  }
  if (name.empty())
    if (const char* d = std::getenv("DISPLAY")) name = d;
  return name;
}

bool QtBackend::DisplayAvailable(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0' && std::string(platform).rfind("xcb", 0) != 0) return true;
  std::string name = DisplayName(argc, argv);
  int screen = 0;
  xcb_connection_t* c = xcb_connect(name.empty() ? nullptr : name.c_str(), &screen);
  bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
  if (c != nullptr) xcb_disconnect(c);
  return ok;
}

}  // namespace platform::qt
