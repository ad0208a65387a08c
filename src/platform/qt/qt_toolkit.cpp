#include "platform/qt/qt_toolkit.h"

#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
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

#include "platform/qt/accessible_buttons.h"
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

// Qt's xcb plugin ends the process with exit(1) when its X connection
// breaks, from wherever the loop happens to be. This exit hook, finding the
// connection broken, hands over to the X11 layer, which ends the session
// without the display and then the process at once: what exit would do next
// is the toolkit's teardown, which has nothing left to talk to. The one
// global of the Qt toolkit: an exit hook takes no argument.
State* g_exitState = nullptr;

void SaveWhenDisplayGone() {
  State* s = g_exitState;
  if (s == nullptr || s->xcb == nullptr || xcb_connection_has_error(s->xcb) == 0) return;
  g_exitState = nullptr;
  s->host.DisplayGone();
}

void HookExit(State& s) {
  static const bool hooked = std::atexit(SaveWhenDisplayGone) == 0;
  if (hooked) g_exitState = &s;
}

// Whether fontconfig knows a font that covers the language's orthography.
bool FontCoversLanguage(std::string_view language) {
  const std::string tag(language);
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(tag.c_str()));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  const bool any = found != nullptr && found->nfont > 0;
  if (found != nullptr) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcLangSetDestroy(langs);
  FcPatternDestroy(pattern);
  return any;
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

State::State(int& argc, char** argv, xcb::ToolkitHost& h) : app(argc, argv), host(h) {}
State::~State() = default;

namespace {

// The palette entries the faces of the button windows use.
std::vector<std::pair<int, uint32_t>> DesktopColours(const Look& look) {
  std::vector<std::pair<int, uint32_t>> colours;
  for (int index : {5, 6, 8, 13, 14, 15, 16, 17, 18, 20, 21, 22}) {
    const QColor c = look.Resolve(static_cast<Color>(0x80000000u | static_cast<uint32_t>(index)));
    colours.emplace_back(index, static_cast<uint32_t>(c.rgb() & 0xFFFFFFu));
  }
  return colours;
}

}  // namespace

QtToolkit::QtToolkit(const xcb::ToolkitStart& start) {
  NoSessionBusAutolaunch(*start.system);
  const ProgramIdentity& identity = *start.identity;
  s_ = std::make_unique<State>(*start.argc, start.argv, *start.host);
  State& s = *s_;
  QApplication::setQuitOnLastWindowClosed(false);
  if (auto* x11 = s.app.nativeInterface<QNativeInterface::QX11Application>()) s.xcb = x11->connection();
  // The program names faces the desktop may not have; draw them with what it has.
  s.look.UseSubstitutions(identity);
  // The button windows wait on the X11 layer's connection, and the session
  // signals on their pipe.
  auto* connection = new QSocketNotifier(s.host.ConnectionFd(), QSocketNotifier::Read, &s.app);
  QObject::connect(connection, &QSocketNotifier::activated, [&s] { s.host.ConnectionReadable(); });
  if (s.host.SignalFd() >= 0) {
    auto* sessionSignals = new QSocketNotifier(s.host.SignalFd(), QSocketNotifier::Read, &s.app);
    QObject::connect(sessionSignals, &QSocketNotifier::activated, [&s] { s.host.SignalReadable(); });
  }
  s.waker = new Waker(s);
  // Requests made while handling timers and posted work leave before the
  // loop sleeps; events read meanwhile are handled before it does.
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&s] {
      if (s.host.BeforeSleep())
        QMetaObject::invokeMethod(
            &s.app, [&s] { s.host.ConnectionReadable(); }, Qt::QueuedConnection);
    });
  // The button windows' faces in the desktop's colours.
  s.host.UsePalette(DesktopColours(s.look));
  AccessibleButtons::Serve(&s.host.Buttons());
  s.host.Observe(&AccessibleButtons::Observer());
  UseApplicationIcon(s);
  // With no font for its writing system every text would be empty boxes.
  // Asked when the loop first runs: listing the fonts costs milliseconds.
  if (!identity.textLanguage.empty())
    QMetaObject::invokeMethod(
        &s.app,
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
  auto* translator = new QTranslator(&s.app);
  if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  HookExit(s);
}

QtToolkit::~QtToolkit() {
  g_exitState = nullptr;
  s_->host.Observe(nullptr);
  AccessibleButtons::Serve(nullptr);
  s_->timers.clear();
  delete s_->waker;
}

NativeWindow* QtToolkit::CreateDialog(Form& f) {
  UseApplicationIcon(*s_);
  return CreateDialogWindow(*s_, f);
}

bool QtToolkit::ModalShown() { return QGuiApplication::modalWindow() != nullptr; }
bool QtToolkit::BringBackModal() { return BringBackToolkitModal(); }

bool QtToolkit::TakeShiftLatch() {
  const bool latched = s_->shiftLatched;
  s_->shiftLatched = false;
  return latched;
}

void QtToolkit::CloseAll() { QApplication::closeAllWindows(); }

bool QtToolkit::WaitAndDispatch() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return true;
}

void QtToolkit::DispatchPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtToolkit::Wake() {
  if (s_->wakePending) return;
  s_->wakePending = true;
  QCoreApplication::postEvent(s_->waker, new QEvent(QEvent::User));
}

void QtToolkit::StartTimer(Timer& t, uint32_t ms) {
  auto& slot = s_->timers[&t];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    Timer* target = &t;
    QObject::connect(slot.get(), &QTimer::timeout, [target] { input::TimerTick(*target); });
  }
  slot->start(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)));
}

void QtToolkit::StopTimer(Timer& t) {
  auto it = s_->timers.find(&t);
  if (it == s_->timers.end()) return;
  // The tick being handled may be this timer's own: let Qt drop it later.
  it->second->stop();
  it->second.release()->deleteLater();
  s_->timers.erase(it);
}

int QtToolkit::TrackPopupMenu(const std::vector<MenuEntry>& entries, Point at) {
  if (s_->gone()) return -1;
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
  QAction* chosen = menu.exec(DeviceSpace::ToLogical(QPoint(ClampCoord(at.x), ClampCoord(at.y))));
  for (auto& [a, index] : actions) {
    if (a == chosen) return index;
  }
  return -1;
}

void QtToolkit::MessageBox(const std::string& caption, const std::string& text, BoxIcon icon) {
  QMessageBox box(icon == BoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information, Q(caption), Q(text),
                  QMessageBox::Ok);
  box.exec();
}

}  // namespace platform::qt

// The module's entry point, found by name when the module is loaded.
extern "C" __attribute__((visibility("default"))) platform::xcb::Toolkit* zorplin_make_toolkit(
    const platform::xcb::ToolkitStart& start) {
  return new platform::qt::QtToolkit(start);
}
