#include "platform/qt_look/look.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <QtMath>
#include <algorithm>

#include "ui/application.h"

namespace platform::qt {

QPoint DeviceSpace::Origin() {
  const QScreen* sc = QGuiApplication::primaryScreen();
  return sc == nullptr ? QPoint() : sc->geometry().topLeft();
}

qreal DeviceSpace::Ratio() {
  const QScreen* sc = QGuiApplication::primaryScreen();
  return sc == nullptr ? 1.0 : sc->devicePixelRatio();
}

QRect DeviceSpace::RootGeometry(const QScreen* sc) {
  const QRect g = sc->geometry();
  const qreal r = sc->devicePixelRatio();
  return {g.topLeft(), QSize(qRound(g.width() * r), qRound(g.height() * r))};
}

QRect DeviceSpace::Primary() {
  const QScreen* sc = QGuiApplication::primaryScreen();
  if (sc == nullptr) return {0, 0, 640, 480};
  QRect g = RootGeometry(sc);
  return g.translated(-g.topLeft());
}

int DeviceSpace::PixelsPerInch() {
  const QScreen* sc = QGuiApplication::primaryScreen();
  return sc == nullptr ? 96 : std::max(1, qRound(sc->logicalDotsPerInch() * sc->devicePixelRatio()));
}

QPoint DeviceSpace::ToLogical(QPoint program) {
  const QPoint root = program + Origin();
  const QScreen* on = QGuiApplication::primaryScreen();
  for (const QScreen* sc : QGuiApplication::screens())
    if (RootGeometry(sc).contains(root)) on = sc;
  if (on == nullptr) return root;
  const QPoint tl = on->geometry().topLeft();
  const qreal r = on->devicePixelRatio();
  return tl + QPoint(qFloor((root.x() - tl.x()) / r), qFloor((root.y() - tl.y()) / r));
}

QPoint DeviceSpace::FromLogical(QPoint logical) {
  const QScreen* on = QGuiApplication::screenAt(logical);
  if (on == nullptr) on = QGuiApplication::primaryScreen();
  if (on == nullptr) return logical;
  const QPoint tl = on->geometry().topLeft();
  const qreal r = on->devicePixelRatio();
  const QPoint root = tl + QPoint(qRound((logical.x() - tl.x()) * r), qRound((logical.y() - tl.y()) * r));
  return root - Origin();
}

using namespace ui;

QColor Look::Resolve(Color c) const {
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

size_t Look::FontKeyHash::operator()(const FontKey& k) const {
  size_t h = std::hash<std::string_view>()(k.name);
  for (size_t v : {size_t(uint32_t(k.size)), size_t(k.style), size_t(k.pitch), size_t(uint32_t(k.ppi))})
    h = h * 1000003u ^ v;
  return h;
}

const QFont& Look::FontFor(const Font& f, int ppi) {
  FontKey key{f.name, f.size, f.style, f.pitch, ppi};
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    if (fonts_.size() > 64) fonts_.clear();
    auto entry = std::make_unique<FontEntry>(FontEntry{f.name, MakeFont(f, ppi)});
    key.name = entry->name;
    it = fonts_.emplace(key, std::move(entry)).first;
  }
  return it->second->font;
}

void Look::UseSubstitutions(const ProgramIdentity& identity, FamilyCheck installed) {
  installed_ = installed;
  auto text = [](std::string_view v) { return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); };
  for (const FontSubstitution& f : identity.fonts) {
    QStringList substitutes;
    for (std::string_view name : f.substitutes) substitutes << text(name);
    QFont::insertSubstitutions(text(f.family), substitutes);
    if (f.stretch != 100) stretch_[std::string(f.family)] = f.stretch;
  }
  fonts_.clear();
}

QFont Look::MakeFont(const Font& f, int ppi) const {
  QString family = Q(f.name);
  if (installed_ != nullptr) {
    // Qt would draw a missing face with the same substitute, but only after a
    // fontconfig fallback search for its name: a millisecond or two before
    // the first button.
    const QStringList substitutes = QFont::substitutes(family);
    if (!substitutes.isEmpty() && !installed_(family)) {
      auto s = std::find_if(substitutes.begin(), substitutes.end(), installed_);
      if (s != substitutes.end()) family = *s;
    }
  }
  QFont q(family);
  if (auto it = stretch_.find(f.name); it != stretch_.end()) q.setStretch(it->second);
  q.setPixelSize(std::clamp(f.PixelHeight(ppi), 1, 4096));
  q.setBold(f.style & fsBold);
  q.setItalic(f.style & fsItalic);
  q.setUnderline(f.style & fsUnderline);
  q.setStrikeOut(f.style & fsStrikeOut);
  if (f.pitch == FontPitch::Fixed) q.setFixedPitch(true);
  return q;
}

void Look::DrawBevel(QPainter& p, QRect r, int width, bool raised) const {
  QColor light = Resolve(clBtnHighlight);
  QColor dark = Resolve(clBtnShadow);
  if (!raised) std::swap(light, dark);
  for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
    p.setPen(light);
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(dark);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}

void BringBackModal() {
  if (QWindow* w = QGuiApplication::modalWindow()) {
    if ((w->windowStates() & Qt::WindowMinimized) != 0 || !w->isVisible()) w->showNormal();
    w->raise();
    w->requestActivate();
    return;
  }
  Form* modal = Application::Exists() ? App().ModalForm() : nullptr;
  if (modal != nullptr && modal->HandleAllocated()) NativeWindow::Of(modal->Handle()).Raise(true);
}

}  // namespace platform::qt
