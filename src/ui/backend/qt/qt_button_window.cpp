/*
 * Shows borderless forms as Qt raster windows: input events are translated and passed to
 * ui::input, and painting reads the form's current state. Creation only makes the native window;
 * UpdateButtonWindow later moves, repaints, shows or hides it according to the dirty flags.
 * Handlers run through Dispatch, which records the window in State::dispatching so that
 * DestroyButtonWindow can tell when a form is destroyed from inside its own event.
 */
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include "ui/application.h"
#include "ui/backend/qt/qt_state.h"
#include "ui/control.h"
#include "ui/input.h"

namespace ui::qt {

namespace {

class NativeWindow : public QRasterWindow {
 public:
  NativeWindow(Form& f, State& s) : form_(f), s_(s) {}
  Form& form() { return form_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override {
    MouseButton b;
    if (!ButtonFrom(e->button(), b)) return;
    Dispatch([&] { input::MouseDown(form_, b, ShiftFrom(e->modifiers(), e->buttons()), Global(e)); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    MouseButton b;
    if (!ButtonFrom(e->button(), b)) return;
    Dispatch([&] { input::MouseUp(form_, b, ShiftFrom(e->modifiers(), e->buttons()), Global(e)); });
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    // The second press of a double click has already arrived as a press.
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Dispatch([&] { input::MouseMove(form_, ShiftFrom(e->modifiers(), e->buttons()), Global(e)); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Latched before the key is mapped and dispatched, so a handler that asks AsyncKeyDown already
    // sees it.
    if (e->key() == Qt::Key_Shift) s_.shiftLatched = true;
    uint16_t vk = VirtualKeyFrom(e->key());
    if (vk == 0) return;
    Dispatch([&] { input::KeyDown(form_, vk, ShiftFrom(e->modifiers(), Qt::NoButton)); });
  }
  void closeEvent(QCloseEvent* e) override {
    // The library decides; the native window never closes by itself.
    e->ignore();
    Dispatch([&] { input::CloseRequest(form_); });
  }

 private:
  static Point Global(QMouseEvent* e) {
    QPoint p = e->globalPosition().toPoint();
    return {p.x(), p.y()};
  }
  template <class F>
  void Dispatch(F&& f) {
    // The outer value is put back because a handler may run a nested event loop that dispatches to
    // another window. The last line still reads this object, so it must survive f().
    QWindow* outer = s_.dispatching;
    s_.dispatching = this;
    f();
    s_.dispatching = outer;
  }

  Form& form_;
  State& s_;
};

void DrawBevel(QPainter& p, QRect r, int width, bool raised, const State& s) {
  QColor light = s.Resolve(clBtnHighlight);
  QColor dark = s.Resolve(clBtnShadow);
  if (!raised) std::swap(light, dark);
  // Each turn draws a one-pixel ring and shrinks the rectangle: 10 by 10 with width 2 draws rings
  // on pixels 0 to 9 and 1 to 8. The dark lines own the top-right and bottom-left corners.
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

void NativeWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect all(0, 0, width(), height());
  p.fillRect(all, s_.Resolve(form_.GetColor()));
  int frame = form_.FrameWidth();
  if (frame > 0) {
    p.setPen(s_.Resolve(clWindowFrame));
    // An outline drawn with a one-pixel pen covers one pixel more than its rectangle's width and
    // height, hence the -1 to stay inside the window.
    p.drawRect(all.adjusted(0, 0, -1, -1));
  }
  QRect client = all.adjusted(frame, frame, -frame, -frame);
  const Font& font = form_.GetFont();
  for (Control* c : form_.Controls()) {
    auto* panel = dynamic_cast<Panel*>(c);
    if (panel == nullptr) continue;
    QRect r = panel->align == Align::Client ? client
                                            : QRect(client.left() + c->left, client.top() + c->top, c->width, c->height);
    if (panel->BevelOuter() != Bevel::None)
      DrawBevel(p, r, panel->bevelWidth, panel->BevelOuter() == Bevel::Raised, s_);
    p.setFont(s_.FontFor(font, App().Platform().PixelsPerInch()));
    // The cached font carries no colour, so the pen supplies it.
    p.setPen(s_.Resolve(font.color));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, Q(panel->Caption()));
  }
}

}  // namespace

NativeHandle CreateButtonWindow(State& s, Form& f) {
  auto* w = new NativeWindow(f, s);
  Qt::WindowFlags flags = Qt::Window;
  if (f.borderStyle == BorderStyle::None) flags |= Qt::FramelessWindowHint;
  w->setFlags(flags);
  w->setTitle(Q(f.Caption()));
  w->setGeometry(ClampedBounds(f));
  w->create();
  return reinterpret_cast<NativeHandle>(w);
}

void DestroyButtonWindow(State& s, NativeHandle h) {
  auto* w = reinterpret_cast<NativeWindow*>(h);
  // Deleting the window now would pull it from under its own running handler, so it is hidden and
  // left to the event loop.
  if (s.dispatching == w) {
    w->hide();
    w->deleteLater();
  } else {
    delete w;
  }
}

void UpdateButtonWindow(State& s, Form& f, uint8_t flags) {
  auto* w = reinterpret_cast<NativeWindow*>(f.Handle());
  if (flags & kDirtyGeometry) w->setGeometry(ClampedBounds(f));
  if (flags & kDirtyLook) {
    QString title = Q(f.Caption());
    // Only a changed title is sent, as the look flag also covers plain repaints.
    if (w->title() != title) w->setTitle(title);
    w->update();
  }
  if (flags & kDirtyVisible) {
    if (f.Visible() && !w->isVisible()) {
      // Must come before show(), while the window is still unmapped.
      if (!f.showInTaskbar) s.KeepOffTaskbar(*w);
      w->setGeometry(ClampedBounds(f));
      w->show();
    } else if (!f.Visible() && w->isVisible()) {
      w->hide();
    }
  }
}

QWindow* ButtonWindowOf(Form& f) { return reinterpret_cast<NativeWindow*>(f.Handle()); }

}  // namespace ui::qt
