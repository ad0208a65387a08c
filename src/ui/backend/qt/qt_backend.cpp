/*
 * Answers the library's requests for windows, timers, menus, fonts, colours and screen facts with
 * Qt calls, keeping what must last between calls in one State. Window requests go to the dialog or
 * the button-window functions according to the form's border. Posted work travels from Wake
 * through a single Qt event to the Waker, which runs it inside the event loop that WaitAndDispatch
 * and DispatchPending turn. The QApplication lives in State, so State is built first and outlasts
 * the timers and the waker.
 */
#include "ui/backend/qt/qt_backend.h"

#include <QtGui/qguiapplication_platform.h>

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QTime>
#include <cstdlib>

#include "ui/application.h"
#include "ui/backend/qt/qt_state.h"
#include "ui/input.h"
#include "ui/timer.h"

namespace ui::qt {

namespace {

// Runs the library's posted work when Qt delivers the wake-up event.
class Waker : public QObject {
 public:
  explicit Waker(State& s) : s_(s) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    // Cleared before the work runs, so a Wake() made by that work can post a fresh event instead
    // of being swallowed.
    s_.wakePending = false;
    if (Application::Exists()) {
      Application& app = App();
      app.RunPosted();
      app.FlushDirty();
      // Work still queued waits for another event rather than a loop here, which lets Qt handle
      // input in between. If Wake() has already posted one, a second is not added.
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

}  // namespace

// The palette is read on each call, so a changed desktop theme shows at the next paint. Indexes
// without a case fall back to the fixed classic table.
QColor State::Resolve(Color c) const {
  if (!IsSystemColor(c)) return RgbColor(c);
  const QPalette pal = QGuiApplication::palette();
  switch (SystemColorIndex(c)) {
    case 5: return pal.color(QPalette::Base);
    case 6: return QColor(Qt::black);
    case 8: return pal.color(QPalette::WindowText);
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);
    case 16: return pal.color(QPalette::Dark);
    case 17: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light);
    case 21: return pal.color(QPalette::Shadow);
    case 22: return pal.color(QPalette::Midlight);
    default: return RgbColor(ClassicSystemRgb(SystemColorIndex(c)));
  }
}

// The reference stays good only until a later miss empties the cache, so use it at once and do not
// store it.
const QFont& State::FontFor(const Font& f, int ppi) {
  // Clones share their font: one QFont per distinct description.
  FontKey key{f.name, f.size, f.style, f.pitch, ppi};
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    // A miss with 65 entries held drops them all, which bounds the cache without tracking use.
    if (fonts.size() > 64) fonts.clear();
    auto entry = std::make_unique<FontEntry>(FontEntry{f.name, MakeFont(f, ppi)});
    // The key still borrows the caller's string here; it must point at the entry's own copy before
    // it is stored, or it would dangle once the caller's font goes.
    key.name = entry->name;
    it = fonts.emplace(key, std::move(entry)).first;
  }
  return it->second->font;
}

QFont State::MakeFont(const Font& f, int ppi) {
  QFont q(Q(f.name));
  // Qt rejects pixel sizes of zero or less, so such heights become 1.
  q.setPixelSize(std::clamp(f.PixelHeight(ppi), 1, 4096));
  q.setBold(f.style & fsBold);
  q.setItalic(f.style & fsItalic);
  q.setUnderline(f.style & fsUnderline);
  q.setStrikeOut(f.style & fsStrikeOut);
  if (f.pitch == FontPitch::Fixed) q.setFixedPitch(true);
  return q;
}

void State::KeepOffTaskbar(xcb_window_t w) {
  // Qt merges its own states in on the windows it maps.
  if (xcb == nullptr || netWmState == 0) return;
  xcb_atom_t atoms[2] = {skipTaskbar, skipPager};
  // Replacing the whole list, not appending, keeps repeated calls from piling up duplicate atoms.
  xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, w, netWmState, XCB_ATOM_ATOM, 32, 2, atoms);
}

QtBackend::QtBackend(int& argc, char** argv) : s_(std::make_unique<State>(argc, argv)) {
  // Otherwise Qt would quit when the last visible window closes, which may be just a message box.
  QApplication::setQuitOnLastWindowClosed(false);
  // On another platform the interface is null: the connection stays null, the atoms stay 0 and
  // KeepOffTaskbar does nothing.
  if (auto* x11 = s_->app.nativeInterface<QNativeInterface::QX11Application>()) {
    s_->xcb = x11->connection();
    InternAtoms(s_->xcb, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
                {&s_->netWmState, &s_->skipTaskbar, &s_->skipPager});
  }
  // The program names Windows faces; draw them with what the desktop has.
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                             {"IPAPGothic", "IPAexGothic", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic"});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                             {"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "VL Gothic", "TakaoGothic"});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐ明朝"), {"IPAPMincho", "IPAexMincho", "Noto Serif CJK JP"});
  QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), {"IPAMincho", "IPAexMincho", "Noto Serif CJK JP"});
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {"DejaVu Sans", "Liberation Sans"});
  QFont::insertSubstitutions(QStringLiteral("Comic Sans MS"), {"Comic Neue", "DejaVu Sans"});
  s_->waker = new Waker(*s_);
}

QtBackend::~QtBackend() {
  s_->timers.clear();
  // The waker has no parent to delete it, and it must go while s_ still holds the application.
  delete s_->waker;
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
  // Right and bottom are exclusive: a left of 0 and a width of 1920 give 1920, where
  // QRect::right() would give 1919.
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

// Shift counts as down if it is held now or if a button window saw it pressed since the last call.
// Reading clears the latch, so a quick tap is reported once.
bool QtBackend::AsyncKeyDown(uint16_t vk) {
  if (vk != VK_SHIFT) return false;
  bool down = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0 || s_->shiftLatched;
  s_->shiftLatched = false;
  return down;
}

void QtBackend::SetForeground(Form* f) {
  if (f == nullptr || !f->HandleAllocated()) return;
  if (IsDialogForm(*f)) return RaiseDialogWindow(*f);
  RaiseButtonWindow(*s_, *f, true);
}

TextExtent QtBackend::MeasureText(const Font& font, const std::string& text) {
  QFontMetrics m(s_->FontFor(font, PixelsPerInch()));
  return {m.horizontalAdvance(Q(text)), m.height()};
}

// The handle is a different type of object for dialogs and button windows, and later calls choose
// by IsDialogForm again. A form's border style must therefore not move between none and some while
// its handle exists.
NativeHandle QtBackend::CreateNativeWindow(Form& f) {
  UseApplicationIcon(*s_);
  if (IsDialogForm(f)) return CreateDialogWindow(*s_, f);
  return CreateButtonWindow(*s_, f);
}

void QtBackend::DestroyNativeWindow(Form& f, NativeHandle h) {
  DropTrayIcons(*s_, h);
  if (IsDialogForm(f)) return DestroyDialogWindow(*s_, h);
  DestroyButtonWindow(*s_, h);
}

void QtBackend::UpdateNativeWindow(Form& f, uint8_t flags) {
  if (IsDialogForm(f)) return UpdateDialogWindow(*s_, f, flags);
  UpdateButtonWindow(*s_, f, flags);
}

void QtBackend::Raise(Form& f) {
  if (IsDialogForm(f)) return RaiseDialogWindow(f);
  RaiseButtonWindow(*s_, f, false);
}

// Nothing to mirror: the button windows' event filter asks Form::ModalForm()
// when input arrives, and ui::input drops what a modal form shuts out.
void QtBackend::SetModal(Form*) {}

bool QtBackend::WaitAndDispatch() {
  // Sleeps until an event arrives; the one Wake() posts is enough to end the wait.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return true;
}

void QtBackend::DispatchPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtBackend::Wake() {
  // Calls made before the event is delivered collapse into that one event.
  if (s_->wakePending) return;
  s_->wakePending = true;
  QCoreApplication::postEvent(s_->waker, new QEvent(QEvent::User));
}

void QtBackend::StartTimer(Timer& t, uint32_t ms) {
  auto& slot = s_->timers[&t];
  // Starting an armed timer again reuses its QTimer and restarts it with the new interval. The
  // connection keeps a bare pointer, so StopTimer must run before the Timer is destroyed.
  if (!slot) {
    slot = std::make_unique<QTimer>();
    Timer* target = &t;
    QObject::connect(slot.get(), &QTimer::timeout, [target] { input::TimerTick(*target); });
  }
  // QTimer takes an int: 3000000000 ms is cut to 2147483647 instead of turning negative.
  slot->start(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)));
}

void QtBackend::StopTimer(Timer& t) {
  auto it = s_->timers.find(&t);
  if (it == s_->timers.end()) return;
  // The tick being handled may be this timer's own: let Qt drop it later.
  it->second->stop();
  // Ownership is released first, or erasing the entry would delete the QTimer at once.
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
      // Qt ignores setChecked on an action that is not checkable.
      a->setCheckable(true);
      a->setChecked(true);
    }
    actions.emplace_back(a, e.itemIndex);
  }
  WatchMenuHelp(menu);
  // Blocks in a nested event loop until the menu closes, so timers and posted work still run
  // meanwhile. A dismissed menu gives null, which matches no action and ends in -1.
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

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // A named platform that does not begin with "xcb", such as "offscreen", needs no X server and
  // skips the probe; "xcb" itself or an unset variable goes on to it.
  if (platform != nullptr && *platform != '\0' && std::string(platform).rfind("xcb", 0) != 0) return true;
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
  // xcb hands back an object even for a failed connection, and that too must be released.
  if (c != nullptr) xcb_disconnect(c);
  return ok;
}

}  // namespace ui::qt
