#include "platform/qt/accessible_buttons.h"

#include <QAccessibleObject>
#include <QCoreApplication>

namespace platform::qt {

namespace {

// Qt asks an interface factory for the application's object, a plain
// function: the served host and its list are what it reaches, so they are
// kept here, once per process.
struct Served {
  AccessibleHost* host = nullptr;
  std::unique_ptr<AccessibleButtons> list;
};
Served& Current() {
  static Served served;
  return served;
}

class ButtonInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  explicit ButtonInterface(xcb_window_t w) : window_(w) {}
  xcb_window_t Window() const { return window_; }

  bool isValid() const override {
    const Served& s = Current();
    return s.host != nullptr && s.host->Exists(window_);
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? Current().host->FaceText(window_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return isValid() ? Current().host->Bounds(window_) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::PushButton; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const AccessibleHost& host = *Current().host;
    s.focusable = true;
    s.focused = host.Focused() == window_;
    s.invisible = !host.Shown(window_);
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == pressAction()) Current().host->Press(window_);
    if (name == setFocusAction()) Current().host->Activate(window_);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("space")} : QStringList();
  }

 private:
  xcb_window_t window_;
};

// The application's object: Qt's own top-level windows, then the buttons.
class ApplicationInterface : public QAccessibleApplication {
 public:
  int childCount() const override { return QAccessibleApplication::childCount() + Buttons(); }
  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleApplication::childCount();
    if (index < own) return QAccessibleApplication::child(index);
    return index - own < Buttons() ? AccessibleButtons::Get().At(index - own) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    if (auto* b = dynamic_cast<const ButtonInterface*>(c)) {
      if (Current().host == nullptr) return -1;
      const int i = AccessibleButtons::Get().IndexOf(b->Window());
      return i < 0 ? -1 : QAccessibleApplication::childCount() + i;
    }
    return QAccessibleApplication::indexOfChild(c);
  }
  // Qt describes the application by its executable's path, nothing a person needs.
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Description ? QString() : QAccessibleApplication::text(t);
  }
  QAccessibleInterface* focusChild() const override {
    if (QAccessibleInterface* own = QAccessibleApplication::focusChild()) return own;
    const Served& s = Current();
    if (s.host == nullptr || s.host->Focused() == 0) return nullptr;
    return AccessibleButtons::Get().Of(s.host->Focused());
  }

 private:
  static int Buttons() { return Current().host != nullptr ? AccessibleButtons::Get().Count() : 0; }
};

QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (object != qApp || Current().host == nullptr) return nullptr;
  if (key != QLatin1String("QApplication") && key != QLatin1String("QGuiApplication")) return nullptr;
  return new ApplicationInterface;
}

}  // namespace

void AccessibleButtons::Serve(AccessibleHost* host) {
  Served& s = Current();
  if (host == nullptr) s.list.reset();
  s.host = host;
  static bool installed = false;
  if (!installed) {
    QAccessible::installFactory(Factory);
    // Qt makes its bridge, which watches for an assistive tool, only when
    // first asked whether one is active; a widget asks when it is shown,
    // and with only button windows on the screen nothing would. Asked when
    // the loop first runs: the bridge talks to the session bus, which the
    // first button does not need.
    QMetaObject::invokeMethod(
        qApp, [] { QAccessible::isActive(); }, Qt::QueuedConnection);
  }
  installed = true;
}

AccessibleButtons* AccessibleButtons::Existing() { return Current().list.get(); }

AccessibleButtons* AccessibleButtons::ForEvent() {
  if (!QAccessible::isActive() || Current().host == nullptr) return Existing();
  return &Get();
}

AccessibleButtons& AccessibleButtons::Get() {
  Served& s = Current();
  if (!s.list) s.list = std::make_unique<AccessibleButtons>(*s.host);
  return *s.list;
}

AccessibleButtons::AccessibleButtons(AccessibleHost& host) : host_(host) {
  for (xcb_window_t w : host.Windows()) {
    entries_[w].index = static_cast<int>(order_.size());
    order_.push_back(w);
  }
}

AccessibleButtons::~AccessibleButtons() {
  for (auto& [w, e] : entries_) {
    if (e.id != 0) QAccessible::deleteAccessibleInterface(e.id);
  }
}

QAccessibleInterface* AccessibleButtons::At(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return Of(order_[static_cast<size_t>(index)]);
}

QAccessibleInterface* AccessibleButtons::Of(xcb_window_t w) {
  auto it = entries_.find(w);
  if (it == entries_.end()) return nullptr;
  Entry& e = it->second;
  if (e.id == 0) {
    e.id = QAccessible::registerAccessibleInterface(new ButtonInterface(w));
    e.name = host_.FaceText(w);
  }
  return QAccessible::accessibleInterface(e.id);
}

int AccessibleButtons::IndexOf(xcb_window_t w) const {
  auto it = entries_.find(w);
  return it == entries_.end() ? -1 : it->second.index;
}

void AccessibleButtons::Send(Entry& e, QAccessible::Event type) {
  if (e.id == 0 || !QAccessible::isActive()) return;
  QAccessibleEvent event(QAccessible::accessibleInterface(e.id), type);
  QAccessible::updateAccessibility(&event);
}

void AccessibleButtons::Created(xcb_window_t w) {
  Entry& e = entries_[w];
  e.index = Count();
  order_.push_back(w);
  if (!QAccessible::isActive()) return;
  Of(w);
  Send(e, QAccessible::ObjectCreated);
}

void AccessibleButtons::Destroyed(xcb_window_t w) {
  auto it = entries_.find(w);
  if (it == entries_.end()) return;
  Entry& e = it->second;
  Send(e, QAccessible::ObjectDestroyed);
  if (e.id != 0) QAccessible::deleteAccessibleInterface(e.id);
  // The last window takes the place: one move, whatever the number.
  const auto index = static_cast<size_t>(e.index);
  const xcb_window_t last = order_.back();
  order_[index] = last;
  entries_[last].index = e.index;
  order_.pop_back();
  entries_.erase(w);
}

void AccessibleButtons::FaceChanged(xcb_window_t w) {
  auto it = entries_.find(w);
  if (it == entries_.end() || it->second.id == 0) return;
  Entry& e = it->second;
  QString name = host_.FaceText(w);
  if (name == e.name) return;
  e.name = std::move(name);
  Send(e, QAccessible::NameChanged);
}

void AccessibleButtons::ShownChanged(xcb_window_t w, bool shown) {
  auto it = entries_.find(w);
  if (it != entries_.end()) Send(it->second, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
}

void AccessibleButtons::FocusIn(xcb_window_t w) {
  auto it = entries_.find(w);
  if (it == entries_.end() || !QAccessible::isActive()) return;
  Of(w);
  Send(it->second, QAccessible::Focus);
}

}  // namespace platform::qt
