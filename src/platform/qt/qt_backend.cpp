#include "platform/qt/qt_backend.h"

#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTime>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/qt/state.h"
#include "platform/qt/x_errors.h"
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

// SIGTERM (what a session manager sends at log-out), SIGHUP and SIGINT end
// the session as the desktop's own log-out would. The handler only writes a
// byte; the loop reads it and ends the program with its settings saved. A
// second signal finds the default action back and ends the process at once.
int signalPipe[2] = {-1, -1};

void OnSessionSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void WatchSessionSignals(QObject* parent) {
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buf[16];
    while (::read(signalPipe[0], buf, sizeof buf) > 0) {
    }
    if (!Application::Exists()) return;
    input::EndSession();
    // Qt's own nested loops (a menu, a message box, a common dialog) end too.
    QApplication::closeAllWindows();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSessionSignal;
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

// Qt's xcb plugin ends the process with exit(1) when the X connection breaks,
// from wherever the loop happens to be. This exit hook, finding the connection
// broken, ends the session without the display (the forms are destroyed, so
// the settings are written from the program's state) and then ends the
// process at once: what exit would do next is the toolkit's teardown, which
// has nothing left to talk to. The second global of the Qt platform: an exit
// hook takes no argument.
State* exitState = nullptr;

void SaveWhenDisplayGone() {
  State* s = exitState;
  if (s == nullptr || s->xcb == nullptr || xcb_connection_has_error(s->xcb) == 0 || !Application::Exists()) return;
  exitState = nullptr;
  s->gone = true;
  std::fputs("zorplin: the X connection broke; the settings are written before the program ends.\n", stderr);
  input::NativeSideGone();
  std::fflush(nullptr);
  std::_Exit(1);
}

void HookExit(State& s) {
  static const bool kHooked = std::atexit(SaveWhenDisplayGone) == 0;
  if (kHooked) exitState = &s;
}

// Whether fontconfig lists a font matching the pattern, which it destroys.
bool AnyFontMatches(FcPattern* pattern) {
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  const bool any = found != nullptr && found->nfont > 0;
  if (found != nullptr) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return any;
}

// Whether fontconfig knows a font that covers the language's orthography.
bool FontCoversLanguage(std::string_view language) {
  const std::string tag(language);
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(tag.c_str()));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcLangSetDestroy(langs);  // the pattern holds its own copy
  return AnyFontMatches(pattern);
}

// With no session bus configured (DBUS_SESSION_BUS_ADDRESS unset and no
// $XDG_RUNTIME_DIR/bus), libdbus tries to start one (dbus-launch
// --autolaunch) the first time Qt asks for the bus, for the notification
// area or the accessibility bridge; a bus started that way has no panel and
// no tool on it, and the attempt costs the start milliseconds. An address of
// a transport libdbus does not know makes the ask fail at once. Set before
// Qt starts a thread, so no thread reads the environment meanwhile.
void NoSessionBusAutolaunch(ui::System& system) {
  if (system.Environment("DBUS_SESSION_BUS_ADDRESS")) return;
  if (std::optional<std::string> runtime = system.Environment("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    struct stat st {};
    if (::stat((*runtime + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

// The root window's _NET_WORKAREA, read when first needed after the property
// or the screen changed (Qt keeps an outdated one after some screen changes),
// so a shuffle of thousands of windows asks the server nothing.
class WorkAreaWatch : public QAbstractNativeEventFilter {
 public:
  WorkAreaWatch(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {
    static const char kName[] = "_NET_WORKAREA";
    if (auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr)) {
      atom_ = r->atom;
      std::free(r);
    }
    qApp->installNativeEventFilter(this);
    for (QScreen* sc : QGuiApplication::screens()) Watch(sc);
    QObject::connect(qApp, &QGuiApplication::screenAdded, [this](QScreen* sc) { Watch(sc); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, [this] { known_ = false; });
  }
  ~WorkAreaWatch() override { qApp->removeNativeEventFilter(this); }

  // The work area within the screen's geometry; the whole screen without one.
  QRect Within(const QRect& screen) {
    if (!known_) {
      area_ = Read();
      known_ = true;
    }
    QRect inside = area_ ? screen.intersected(*area_) : screen;
    return inside.isEmpty() ? screen : inside;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    switch (e->response_type & 0x7F) {
      case XCB_PROPERTY_NOTIFY: {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (p->window == root_ && p->atom == atom_) known_ = false;
        break;
      }
      case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<xcb_configure_notify_event_t*>(e)->window == root_) known_ = false;
        break;
      default: break;
    }
    return false;
  }

 private:
  void Watch(QScreen* sc) {
    QObject::connect(sc, &QScreen::geometryChanged, [this] { known_ = false; });
  }

  // The first desktop's rectangle: x, y, width, height.
  std::optional<QRect> Read() const {
    if (atom_ == 0) return std::nullopt;
    auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, atom_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QRect> out;
    if (r != nullptr && r->format == 32 && xcb_get_property_value_length(r) >= 16) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
      out = QRect(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                  static_cast<int32_t>(v[3]));
    }
    std::free(r);
    return out;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_atom_t atom_ = 0;
  bool known_ = false;
  std::optional<QRect> area_;
};

State::State(int& argc, char** argv) : app(argc, argv) {}
State::~State() = default;

bool FamilyInstalled(const QString& family) {
  const QByteArray name = family.toUtf8();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  return AnyFontMatches(pattern);
}

QtBackend::QtBackend(int& argc, char** argv, ui::System& system, const ProgramIdentity& identity) : Backend(system) {
  NoSessionBusAutolaunch(system);
  // Qt drops a motion event when a later one is queued, whatever its
  // window, before the button windows' filter sees it: a clone the pointer
  // crossed on its way to another would never flee.
  QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
  s_ = std::make_unique<State>(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  xcb_connection_t* xcb = nullptr;
  if (auto* x11 = s_->app.nativeInterface<QNativeInterface::QX11Application>()) xcb = x11->connection();
  s_->xcb = xcb;
  if (xcb != nullptr) s_->xErrors = std::make_unique<XErrorLog>(xcb);
  if (xcb != nullptr) {
    // Qt opens the screen the display names (":0.1"), and says nothing of it.
    int screen = 0;
    const std::string name = DisplayName(argc, argv);
    char* host = nullptr;
    int display = 0;
    if (name.empty() || xcb_parse_display(name.c_str(), &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    s_->screen = ScreenOf(xcb, screen);
  }
  s_->buttons = ButtonWindows::Open(xcb, s_->screen, s_->look, identity);
  if (s_->screen != nullptr) s_->workArea = std::make_unique<WorkAreaWatch>(xcb, s_->screen->root);
  // The program names faces the desktop may not have; draw them with what it has.
  s_->look.UseSubstitutions(identity, FamilyInstalled);
  // With no font for its writing system every text would be empty boxes.
  // Asked when the loop first runs: listing the fonts costs milliseconds
  // that the first button does not need.
  if (!identity.textLanguage.empty())
    QMetaObject::invokeMethod(
        &s_->app,
        [language = std::string(identity.textLanguage), program = std::string(identity.instanceName),
         languageName = std::string(identity.textLanguageName)] {
          if (!FontCoversLanguage(language))
            std::fprintf(stderr,
                         "%s: no installed font covers %s text; the buttons and dialogs show boxes in its place.\n",
                         program.c_str(), languageName.c_str());
        },
        Qt::QueuedConnection);
  // Every text of the program is Japanese, whatever the user's locale: so are
  // the toolkit's own (the common dialogs' titles, labels and buttons).
  auto* translator = new QTranslator(&s_->app);
  if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  s_->waker = new Waker(*s_);
  WatchSessionSignals(&s_->app);
  HookExit(*s_);
}

QtBackend::~QtBackend() {
  exitState = nullptr;
  s_->timers.clear();
  delete s_->waker;
  s_->buttons.reset();
  s_->workArea.reset();
}

std::string QtBackend::CannotRun() const {
  auto* x11 = s_->app.nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr)
    return "the buttons need an X display, and Qt runs on \"" + QGuiApplication::platformName().toStdString() + "\"";
  if (!s_->buttons) return "the X display's screen is neither 24-bit nor 30-bit TrueColor";
  return {};
}

// The primary monitor in device pixels, its top-left corner the origin.
Size QtBackend::ScreenSize() {
  QRect g = DeviceSpace::Primary();
  return {g.width(), g.height()};
}

// The primary monitor less what panels reserve (_NET_WORKAREA is in root
// coordinates and device pixels).
Rect QtBackend::WorkArea() {
  QScreen* sc = QGuiApplication::primaryScreen();
  if (sc == nullptr) return {0, 0, 640, 480};
  const QRect screen = DeviceSpace::RootGeometry(sc);
  QRect g = s_->workArea ? s_->workArea->Within(screen) : screen;
  g.translate(-screen.topLeft());
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

int QtBackend::PixelsPerInch() { return DeviceSpace::PixelsPerInch(); }

TimeOfDay QtBackend::LocalTime() {
  QTime t = QTime::currentTime();
  return {t.hour(), t.minute(), t.second(), t.msec()};
}

// The X server's pointer, exact in device pixels (Qt's logical position
// loses the odd pixel at a ratio of 2).
Point QtBackend::CursorPos() {
  if (s_->screen != nullptr && !s_->gone) {
    if (auto* r = xcb_query_pointer_reply(s_->xcb, xcb_query_pointer(s_->xcb, s_->screen->root), nullptr)) {
      const QPoint o = DeviceSpace::Origin();
      Point p{r->root_x - o.x(), r->root_y - o.y()};
      std::free(r);
      return p;
    }
  }
  QPoint p = DeviceSpace::FromLogical(QCursor::pos());
  return {p.x(), p.y()};
}

void QtBackend::SetCursorPos(Point p) {
  if (s_->gone || s_->screen == nullptr) return;
  const QPoint o = DeviceSpace::Origin();
  xcb_warp_pointer(s_->xcb, XCB_NONE, s_->screen->root, 0, 0, 0, 0, static_cast<int16_t>(ClampCoord(p.x + o.x())),
                   static_cast<int16_t>(ClampCoord(p.y + o.y())));
  xcb_flush(s_->xcb);
}

bool QtBackend::AsyncKeyDown(uint16_t vk) {
  if (vk != VK_SHIFT) return false;
  // Both latches are taken, so neither answers a later query.
  bool latched = s_->buttons->TakeShiftLatch();
  latched = s_->shiftLatched || latched;
  s_->shiftLatched = false;
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0 || latched;
}

void QtBackend::SetForeground(Form* f) {
  if (f == nullptr || !f->HandleAllocated() || s_->gone) return;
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

// With the X connection gone the native objects stay as they are: the
// process ends right after the forms.
void QtBackend::DestroyNativeWindow(Form&, NativeHandle h) {
  if (s_->gone) return;
  DropTrayIcons(*s_, h);
  NativeWindow::Of(h).Destroy();
}

void QtBackend::UpdateNativeWindow(Form& f, uint8_t flags) {
  if (!s_->gone) NativeWindow::Of(f.Handle()).Update(flags);
}

void QtBackend::Raise(Form& f) {
  if (!s_->gone) NativeWindow::Of(f.Handle()).Raise(false);
}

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

std::vector<std::pair<QAction*, int>> AddMenuEntries(QMenu& menu, const std::vector<MenuEntry>& entries) {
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
  return actions;
}

int QtBackend::TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) {
  if (s_->gone) return -1;
  // A notification area's host is opening the icon's menu, and shows it.
  if (s_->hostMenu != nullptr) {
    ShowMenuInHost(*s_, entries);
    return kMenuShownByHost;
  }
  QMenu menu;
  const std::vector<std::pair<QAction*, int>> actions = AddMenuEntries(menu, entries);
  menu.installEventFilter(new MenuHelpFilter(&menu));
  QAction* chosen = menu.exec(DeviceSpace::ToLogical(QPoint(ClampCoord(at.x), ClampCoord(at.y))));
  for (auto& [a, index] : actions) {
    if (a == chosen) return index;
  }
  return -1;
}

void QtBackend::MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
  if (s_->gone) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  if (s_->buttons) s_->buttons->DestroyLeftStanding();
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

namespace {

// Qt's value of option ("-display", "-platform"), read as Qt reads its
// options: "--x" is "-x", the last one counts, and an option's value is
// never taken for an option.
std::string QtOption(int argc, char** argv, std::string_view option) {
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

}  // namespace

std::string QtBackend::DisplayName(int argc, char** argv) {
  std::string name = QtOption(argc, argv, "-display");
  if (name.empty())
    if (const char* d = std::getenv("DISPLAY")) name = d;
  return name;
}

std::string QtBackend::CannotStart(int argc, char** argv) {
  // The buttons are X windows: Qt on another platform could not reach them.
  if (const std::string p = QtOption(argc, argv, "-platform"); !p.empty() && p != "xcb" && !p.starts_with("xcb:"))
    return "the buttons need an X display, and -platform names \"" + p + "\"";
  const std::string name = DisplayName(argc, argv);
  if (name.empty()) return "no X display to show the buttons on (DISPLAY is not set)";
  int screen = 0;
  xcb_connection_t* c = xcb_connect(name.c_str(), &screen);
  const bool ok = c != nullptr && xcb_connection_has_error(c) == 0 && ScreenOf(c, screen) != nullptr;
  if (c != nullptr) xcb_disconnect(c);
  return ok ? std::string() : "no X display to show the buttons on (\"" + name + "\" does not answer)";
}

}  // namespace platform::qt
