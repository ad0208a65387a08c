// Notification-area icons of the Qt backend.
//
// Checklist of what it maps:
// - NIM_ADD -> a QSystemTrayIcon with the record's icon and tip, made when
//   the loop first runs, so the first button is drawn before it; Qt speaks
//   StatusNotifierItem when the session bus has a host, else the XEmbed tray
//   (_NET_SYSTEM_TRAY_S0); NIM_DELETE -> the icon hidden and deleted;
// - the host's activations -> the record's callback message for the
//   record's window, wParam = the id, lParam = the mouse messages that the
//   activation stands for (table below), posted like the shell's. A right
//   press is WM_RBUTTONDOWN, and the program opens its own menu;
// - the record's menu, for a StatusNotifierItem -> a Qt context menu, which
//   Qt exports over DBusMenu, holding the menu's visible items as they stand
//   at NIM_ADD; when its host opens it (DBusMenu's AboutToShow, before the
//   host reads the layout again) the program is sent WM_RBUTTONDOWN at once,
//   and the menu it opens for that press is not shown by Qt but becomes the
//   exported one's entries; a choice there is the program's choice in its
//   menu (ui::input::MenuChoice). An XEmbed icon gets no context menu, which
//   Qt would open itself on a right press;
// - the program icon -> QGuiApplication's window icon, so every window has it.
#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstring>
#include <optional>
#include <span>

#include "platform/qt/qt_backend.h"
#include "platform/qt/state.h"
#include "ui/application.h"
#include "ui/icon.h"
#include "ui/input.h"
#include "ui/menu.h"

namespace platform::qt {

namespace {

using IconKey = std::pair<NativeHandle, uint32_t>;

QIcon IconFrom(const Icon& icon) {
  QIcon out;
  for (const IconImage& image : icon.images) {
    if (image.width <= 0 || image.height <= 0) continue;
    if (image.argb.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) continue;
    QImage q(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
      for (int x = 0; x < image.width; ++x)
        row[x] = image.argb[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
    }
    out.addPixmap(QPixmap::fromImage(q));
  }
  return out;
}

// Hosts report activations, not presses and releases (tested with Qt 6.4:
// the XEmbed icon reports Trigger on a left press, DoubleClick instead of
// Trigger on the second press of a double click, Context on a right press,
// MiddleClick on a middle press, nothing on a release or the wheel;
// StatusNotifierItem's Activate, ContextMenu and SecondaryActivate calls
// report Trigger, Context and MiddleClick). Each becomes the press and, where
// the platform the program was written for sends one, the release.
std::span<const intptr_t> MouseMessagesFor(QSystemTrayIcon::ActivationReason reason) {
  static constexpr intptr_t kClick[] = {WM_LBUTTONDOWN, WM_LBUTTONUP};
  static constexpr intptr_t kDoubleClick[] = {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
  // The right release is not sent: the menu that the press opens holds the
  // pointer until it closes, and the release means nothing to the program.
  static constexpr intptr_t kContext[] = {WM_RBUTTONDOWN};
  static constexpr intptr_t kMiddle[] = {WM_MBUTTONDOWN, WM_MBUTTONUP};
  switch (reason) {
    case QSystemTrayIcon::Trigger: return kClick;
    case QSystemTrayIcon::DoubleClick: return kDoubleClick;
    case QSystemTrayIcon::Context: return kContext;
    case QSystemTrayIcon::MiddleClick: return kMiddle;
    default: return {};
  }
}

Qt::MouseButton ButtonOf(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick: return Qt::LeftButton;
    case QSystemTrayIcon::MiddleClick: return Qt::MiddleButton;
    default: return Qt::NoButton;
  }
}

class TrayMessageEvent : public QEvent {
 public:
  static constexpr Type kType = static_cast<Type>(QEvent::User + 1);
  TrayMessageEvent(IconKey k, uint32_t message, intptr_t l) : QEvent(kType), key(k), callback(message), lParam(l) {}
  IconKey key;
  uint32_t callback;
  intptr_t lParam;
};

// Posts the icons' messages and delivers them from the event loop, as the
// shell posts its callback: a StatusNotifierItem report is a D-Bus call, and
// the host would wait for its answer until the menu the report opens closes.
//
// An XEmbed icon is a widget of Qt's own (QSystemTrayIconSys) that sees the
// real press and release; watching it lets a left release wait for the user's
// release, so the face stays lowered while the button is held. Any other host
// gets the release right after the press.
class TrayRelay : public QObject {
 public:
  explicit TrayRelay(State& s) : QObject(&s.app), s_(s) { qApp->installEventFilter(this); }

  void Activated(IconKey key, uint32_t callback, QSystemTrayIcon::ActivationReason reason) {
    // Shift held at the press counts as pressed since the last query, even if
    // it is let go before the message is handled.
    if ((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0) s_.shiftLatched = true;
    std::span<const intptr_t> messages = MouseMessagesFor(reason);
    const bool held = pressed_ != Qt::NoButton && pressed_ == ButtonOf(reason);
    pressed_ = Qt::NoButton;
    if (messages.empty()) return;
    if (App().ModalForm() != nullptr || QGuiApplication::modalWindow() != nullptr) BringBackModal();
    SendPendingRelease();
    Post(key, callback, messages[0]);
    if (messages.size() < 2) return;
    if (held) {
      release_ = Pending{key, callback, messages[1], ButtonOf(reason)};
    } else {
      Post(key, callback, messages[1]);
    }
  }

  // The host opens the icon's exported menu: for the program that is the
  // right press, handled now, as the host reads the menu's layout right
  // after this call returns. The press reads Shift from the X server's key
  // state (ui::desktop::AsyncKeyDown), as the host's own press never reached
  // this process.
  void HostOpensMenu(IconKey key, uint32_t callback, QMenu& menu) {
    if (App().ModalForm() != nullptr || QGuiApplication::modalWindow() != nullptr) BringBackModal();
    SendPendingRelease();
    // The menu the program opens for the press replaces this one's entries
    // at once: the host, told of each change, may read the layout while the
    // press runs the work pending before it.
    QMenu* outer = s_.hostMenu;
    const bool outerFilled = s_.hostMenuFilled;
    s_.hostMenu = &menu;
    s_.hostMenuFilled = false;
    input::WindowMessage(NativeWindow::Of(key.first).GetForm(), callback, key.second, WM_RBUTTONDOWN);
    if (!s_.hostMenuFilled) menu.clear();
    s_.hostMenu = outer;
    s_.hostMenuFilled = outerFilled;
  }

  bool event(QEvent* e) override {
    if (e->type() != TrayMessageEvent::kType) return QObject::event(e);
    auto* m = static_cast<TrayMessageEvent*>(e);
    // The icon or its window may be gone by now.
    if (s_.trayIcons.count(m->key) != 0)
      input::WindowMessage(NativeWindow::Of(m->key.first).GetForm(), m->callback, m->key.second, m->lParam);
    return true;
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::MouseButtonRelease)
      return false;
    if (!o->isWidgetType() || std::strcmp(o->metaObject()->className(), "QSystemTrayIconSys") != 0) return false;
    const Qt::MouseButton button = static_cast<QMouseEvent*>(e)->button();
    if (t != QEvent::MouseButtonRelease) {
      pressed_ = button;
    } else if (release_ && release_->button == button) {
      SendPendingRelease();
    }
    return false;
  }

 private:
  struct Pending {
    IconKey key;
    uint32_t callback;
    intptr_t lParam;
    Qt::MouseButton button;
  };

  void Post(IconKey key, uint32_t callback, intptr_t lParam) {
    QCoreApplication::postEvent(this, new TrayMessageEvent(key, callback, lParam));
  }
  void SendPendingRelease() {
    if (!release_) return;
    Post(release_->key, release_->callback, release_->lParam);
    release_.reset();
  }

  State& s_;
  // The button of an XEmbed icon's press whose report is on its way.
  Qt::MouseButton pressed_ = Qt::NoButton;
  std::optional<Pending> release_;
};

// Hides the icon and drops its record; the report being handled may be this
// icon's own, so Qt deletes it later. One not registered yet never will be.
std::map<IconKey, QSystemTrayIcon*>::iterator Drop(State& s, std::map<IconKey, QSystemTrayIcon*>::iterator it) {
  if (QSystemTrayIcon* icon = it->second) {
    QMenu* menu = icon->contextMenu();
    icon->hide();
    icon->deleteLater();
    // The menu goes once the host can no longer reach it; now, unless its
    // host is opening it.
    if (menu != nullptr && menu == s.hostMenu) {
      menu->deleteLater();
    } else {
      delete menu;
    }
  }
  s.trayPending.erase(it->first);
  return s.trayIcons.erase(it);
}

TrayRelay& RelayOf(State& s) {
  if (s.trayRelay == nullptr) s.trayRelay = new TrayRelay(s);
  return *static_cast<TrayRelay*>(s.trayRelay);
}

// The entries of the menu a host shows; a choice there is the program's
// choice in the menu it opened last for the host.
void FillHostMenu(QMenu& menu, const std::vector<MenuEntry>& entries) {
  menu.clear();
  for (auto& [action, index] : AddMenuEntries(menu, entries))
    QObject::connect(action, &QAction::triggered, action, [index = index] { input::MenuChoice(index); });
}

// Registers the icon added under key with the notification area, unless it
// was deleted (or deleted and added again) since.

void ShowTrayIcon(State& s, IconKey key, uint64_t serial, const QIcon& image, const QString& tip,
                  std::optional<uint32_t> callback, const std::optional<std::vector<MenuEntry>>& menuEntries) {
  auto it = s.trayIcons.find(key);
  auto pending = s.trayPending.find(key);
  if (s.gone || it == s.trayIcons.end() || pending == s.trayPending.end() || pending->second != serial) return;
  s.trayPending.erase(pending);
  // The windows shown so far reach the X server before the registration,
  // which may wait on the session bus.
  if (s.xcb != nullptr) xcb_flush(s.xcb);
  auto* icon = new QSystemTrayIcon(&s.app);
  if (!image.isNull()) icon->setIcon(image);
  if (!tip.isNull()) icon->setToolTip(tip);
  if (callback) {
    TrayRelay& relay = RelayOf(s);
    QObject::connect(icon, &QSystemTrayIcon::activated, &relay,
                     [&relay, key, message = *callback](QSystemTrayIcon::ActivationReason reason) {
                       relay.Activated(key, message, reason);
                     });
    // Set before the icon is shown, so that the item is registered with its
    // menu. Qt gives the menu a platform menu only for a StatusNotifierItem.
    auto* menu = menuEntries ? new QMenu : nullptr;
    if (menu != nullptr) icon->setContextMenu(menu);
    if (menu != nullptr && menu->platformMenu() != nullptr) {
      // A host may size its popup by the items it last read, before it
      // asks for them anew: it starts with the menu as it stands.
      FillHostMenu(*menu, *menuEntries);
      QObject::connect(menu, &QMenu::aboutToShow, &relay,
                       [&relay, key, message = *callback, menu] { relay.HostOpensMenu(key, message, *menu); });
    } else if (menu != nullptr) {
      icon->setContextMenu(nullptr);
      delete menu;
    }
  }
  it->second = icon;
  icon->show();
}

}  // namespace

bool QtBackend::NotifyIcon(uint32_t message, const NotifyIconData& data) {
  State& s = *s_;
  if (s.gone) return false;
  const IconKey key{data.hWnd, data.uID};
  auto it = s.trayIcons.find(key);
  if (message == NIM_DELETE) {
    if (it == s.trayIcons.end()) return false;
    Drop(s, it);
    return true;
  }
  if (message != NIM_ADD || it != s.trayIcons.end() || data.hWnd == 0) return false;

  // The record is the program's from here on; the native registration
  // (QSystemTrayIcon's session bus connection, or the XEmbed tray's
  // selection) is made when the loop first runs, after the windows the
  // program shows at start are on the screen.
  QIcon image;
  if ((data.uFlags & NIF_ICON) != 0 && data.hIcon != nullptr) image = IconFrom(*data.hIcon);
  QString tip;
  if ((data.uFlags & NIF_TIP) != 0)
    tip = QString::fromUtf8(data.szTip, static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip)));
  std::optional<uint32_t> callback;
  if ((data.uFlags & NIF_MESSAGE) != 0) callback = data.uCallbackMessage;
  std::optional<std::vector<MenuEntry>> menuEntries;
  if (data.menu != nullptr) menuEntries = data.menu->VisibleEntries();
  const uint64_t serial = ++s.trayAdds;
  s.trayIcons.emplace(key, nullptr);
  s.trayPending[key] = serial;
  QMetaObject::invokeMethod(
      &s.app,
      [&s, key, serial, image, tip, callback, menuEntries] {
        ShowTrayIcon(s, key, serial, image, tip, callback, menuEntries);
      },
      Qt::QueuedConnection);
  return true;
}

void ShowMenuInHost(State& s, const std::vector<MenuEntry>& entries) {
  FillHostMenu(*s.hostMenu, entries);
  s.hostMenuFilled = true;
}

void DropTrayIcons(State& s, NativeHandle window) {
  // An icon outlives its window on no desktop of ours: its reports would
  // reach a form that is gone.
  for (auto it = s.trayIcons.lower_bound({window, 0}); it != s.trayIcons.end() && it->first.first == window;)
    it = Drop(s, it);
}

void UseApplicationIcon(State& s) {
  if (s.windowIconSet || !Application::Exists() || App().icon == nullptr) return;
  QGuiApplication::setWindowIcon(IconFrom(*App().icon));
  s.windowIconSet = true;
}

}  // namespace platform::qt
