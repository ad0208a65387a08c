// Notification-area icons of the Qt backend.
//
// Checklist of what it maps:
// - NIM_ADD -> a QSystemTrayIcon with the record's icon and tip; Qt speaks
//   StatusNotifierItem when the session bus has a host, else the XEmbed tray
//   (_NET_SYSTEM_TRAY_S0); NIM_DELETE -> the icon hidden and deleted;
// - the host's activations -> the record's callback message for the
//   record's window, wParam = the id, lParam = the mouse messages that the
//   activation stands for (table below). No Qt context menu is attached: a
//   right press is WM_RBUTTONDOWN, and the program opens its own menu;
// - the program icon -> QGuiApplication's window icon, so every window has it.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstring>
#include <span>

#include "ui/application.h"
#include "ui/backend/qt/qt_backend.h"
#include "ui/backend/qt/qt_state.h"
#include "ui/input.h"

namespace ui::qt {

namespace {

QIcon IconFrom(const Icon& icon) {
  QIcon out;
  for (const IconImage& image : icon.images) {
    if (image.width <= 0 || image.height <= 0) continue;
    if (image.argb.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) continue;
    QImage q(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
      for (int x = 0; x < image.width; ++x) row[x] = image.argb[static_cast<size_t>(y * image.width + x)];
    }
    out.addPixmap(QPixmap::fromImage(q));
  }
  return out;
}

// Hosts report clicks, not presses and releases (the XEmbed icon, tested with
// Qt 6.4: Trigger on a left press, DoubleClick instead of Trigger on the
// second press of a double click, Context on a right press, MiddleClick on a
// middle press, nothing on any release or the wheel; StatusNotifierItem:
// Activate, ContextMenu and SecondaryActivate calls). So each report becomes
// the press and, where the platform the program was written for sends one
// before the next report, the release right after it.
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

}  // namespace

bool QtBackend::NotifyIcon(uint32_t message, const NotifyIconData& data) {
  State& s = *s_;
  const auto key = std::make_pair(data.hWnd, data.uID);
  auto it = s.trayIcons.find(key);
  if (message == NIM_DELETE) {
    if (it == s.trayIcons.end()) return false;
    QSystemTrayIcon* icon = it->second;
    s.trayIcons.erase(it);
    icon->hide();
    // The report being handled may be this icon's own.
    icon->deleteLater();
    return true;
  }
  if (message != NIM_ADD || it != s.trayIcons.end() || data.hWnd == 0) return false;

  auto* icon = new QSystemTrayIcon(&s.app);
  if ((data.uFlags & NIF_ICON) != 0 && data.hIcon != nullptr) icon->setIcon(IconFrom(*data.hIcon));
  if ((data.uFlags & NIF_TIP) != 0)
    icon->setToolTip(QString::fromUtf8(data.szTip, strnlen(data.szTip, sizeof data.szTip)));
  if ((data.uFlags & NIF_MESSAGE) != 0) {
    const uint32_t callback = data.uCallbackMessage;
    // Shift held at the press counts as pressed since the last query, even if
    // it is let go before the message is handled.
    QObject::connect(icon, &QSystemTrayIcon::activated, icon, [&s] {
      if ((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0) s.shiftLatched = true;
    });
    // Queued, as the shell posts its callback: a StatusNotifierItem report is
    // a D-Bus call, and the host would wait for its answer until the menu that
    // the report opens has closed.
    QObject::connect(
        icon, &QSystemTrayIcon::activated, icon,
        [&s, key, callback](QSystemTrayIcon::ActivationReason reason) {
          for (intptr_t lParam : MouseMessagesFor(reason)) {
            // A message may have deleted the icon or its window.
            if (s.trayIcons.count(key) == 0) return;
            input::WindowMessage(FormOfButtonWindow(key.first), callback, key.second, lParam);
          }
        },
        Qt::QueuedConnection);
  }
  s.trayIcons.emplace(key, icon);
  icon->show();
  return true;
}

void DropTrayIcons(State& s, NativeHandle window) {
  // An icon outlives its window on no desktop of ours: its reports would
  // reach a form that is gone.
  for (auto it = s.trayIcons.lower_bound({window, 0}); it != s.trayIcons.end() && it->first.first == window;) {
    it->second->hide();
    it->second->deleteLater();
    it = s.trayIcons.erase(it);
  }
}

void UseApplicationIcon(State& s) {
  if (s.windowIconSet || !Application::Exists() || App().icon == nullptr) return;
  QGuiApplication::setWindowIcon(IconFrom(*App().icon));
  s.windowIconSet = true;
}

}  // namespace ui::qt
