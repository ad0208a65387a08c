// Dialog services of the Qt backend.
//
// Checklist of what it maps:
// - the font and colour common dialogs -> QFontDialog, QColorDialog;
// - the help viewer -> the HTML help document beside the help file's name
//   (same base name, ".html"), opened at the context's topic with xdg-open
//   through the topic's forwarding page beside it; a document that is missing
//   or that nothing opens -> an error box naming it, as a viewer shows, which
//   says so when no opener or browser was found; HELP_QUIT has nothing to
//   close;
// - the shell -> QDesktopServices::openUrl for addresses such as "mailto:";
// - a dialog form -> a top-level QWidget with a child widget per control at
//   the library's (already scaled) place inside its container's widget, made
//   in the order of the form description so later ones lie above: labels ->
//   QLabel, push-buttons -> QPushButton, edits -> QLineEdit, memos ->
//   QTextEdit, check boxes -> QCheckBox, radio buttons -> QRadioButton
//   (grouping is the library's, Qt's exclusivity mirrors it), up-downs -> two arrow QToolButtons, group
//   boxes -> QGroupBox, bevels -> QFrame, panels -> a widget that draws
//   their single border and their outer and inner bevels;
// - the user's clicks, edits, arrows and focus -> ui::input's control entry
//   points; Tab, Enter, Esc, F1 and the arrows of a radio group -> the
//   library's key handling, so focus order and default buttons are its own;
//   pointer over and on labels -> ui::input's mouse entry points (the link
//   label's colours); the close box -> Form::Close;
// - a control's cursor number -> a QCursor drawn from the screen's table;
// - for tools that read the dialog aloud (AT-SPI): the window -> the dialog
//   role; each control's accessible name -> its visible text (a label's with
//   its runs of blanks as one space), a field's the caption of the label that
//   stands for it (Label::focusControl, also the label's buddy; an up-down's
//   through its edit), else its group box's title; an up-down's arrows -> the
//   field's name with 増やす and 減らす; a bevel -> a nameless separator or
//   filler; no descriptions.
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "platform/qt/qt_backend.h"
#include "platform/qt/state.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/input.h"
#include "ui/screen.h"

namespace platform::qt {

namespace {

// The help document for a help file name: a bare name lies beside the
// executable, as the platform the program was written for looks it up.
QString HelpDocument(const std::string& helpFile) {
  QString path = Q(ChangeFileExt(helpFile, ".html"));
  QFileInfo info(path);
  if (info.isRelative()) info = QFileInfo(QDir(QCoreApplication::applicationDirPath()), path);
  if (!info.exists()) {
    // The program names its files as a file system that ignores case finds
    // them ("Zorplin.hlp" for zorplin.html); so does this viewer.
    const QStringList same = info.dir().entryList({info.fileName()}, QDir::Files);
    if (same.size() == 1) info = QFileInfo(info.dir(), same.front());
  }
  return info.absoluteFilePath();
}

}  // namespace

bool QtBackend::ChooseFont(Font& font) {
  // The dialog lists installed families only: it opens on the face that draws
  // the font (a substitute for a Windows face name), and only what the user
  // changes there is taken, so accepting it as it opened changes nothing.
  const QFont& drawn = s_->look.FontFor(font, PixelsPerInch());
  QFont initial = drawn;
  initial.setFamily(QFontInfo(drawn).family());
  if (font.size > 0) initial.setPointSize(font.size);
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, initial, nullptr, QString(), QFontDialog::FontDialogOptions());
  if (!ok) return false;
  if (chosen.family() != initial.family()) font.SetName(chosen.family().toStdString());
  if (chosen.pointSize() > 0) {
    if (chosen.pointSize() != QFontInfo(initial).pointSize()) font.size = chosen.pointSize();
  } else if (chosen.pixelSize() != initial.pixelSize()) {
    font.SetHeight(-chosen.pixelSize(), PixelsPerInch());
  }
  auto take = [&](bool was, bool now, FontStyle bit) {
    if (was != now) font.style = FontStyles(now ? font.style | bit : font.style & ~bit);
  };
  take(initial.bold(), chosen.bold(), fsBold);
  take(initial.italic(), chosen.italic(), fsItalic);
  take(initial.underline(), chosen.underline(), fsUnderline);
  take(initial.strikeOut(), chosen.strikeOut(), fsStrikeOut);
  return true;
}

bool QtBackend::ChooseColor(Color& color) {
  QColor initial = s_->look.Resolve(color);
  QColor chosen = QColorDialog::getColor(initial, nullptr, QString());
  if (!chosen.isValid()) return false;
  color = Rgb(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
  return true;
}

bool QtBackend::WinHelp(NativeHandle, const std::string& file, uint32_t command, uint32_t data) {
  if (s_->gone) return false;
  if (command != desktop::HELP_CONTEXT) return true;
  const QString doc = HelpDocument(file);
  if (!QFileInfo::exists(doc)) {
    if (Application::Exists()) desktop::ReportHelpFailure(doc.toStdString());
    return false;
  }
  // The topic's own page, shipped beside the document; without it the
  // document's address with the topic, which only some openers keep.
  const QString page = Q(desktop::HelpContextPage(doc.toStdString(), data));
  QUrl url = QUrl::fromLocalFile(page);
  if (!QFileInfo::exists(page)) {
    url = QUrl::fromLocalFile(doc);
    url.setFragment(QStringLiteral("context-%1").arg(data));
  }
  // A viewer that cannot open the file says so, naming it; xdg-open's 3 is
  // "no program for it". The opener runs on its own; its answer comes back
  // through the loop.
  auto fail = [doc](bool noBrowser) {
    if (!Application::Exists()) return;
    if (noBrowser)
      desktop::ReportNoBrowser(doc.toStdString());
    else
      desktop::ReportHelpFailure(doc.toStdString());
  };
  auto* opener = new QProcess(&s_->app);
  opener->setProgram(QStringLiteral("xdg-open"));
  opener->setArguments({url.toString(QUrl::FullyEncoded)});
  opener->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::finished, opener, [opener, fail](int code, QProcess::ExitStatus status) {
    opener->deleteLater();
    if (status != QProcess::NormalExit || code != 0) fail(status == QProcess::NormalExit && code == 3);
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, fail](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    fail(true);
  });
  opener->start();
  return true;
}

void QtBackend::ShellExecute(const std::string&, const std::string& file, const std::string&, const std::string&, int) {
  QUrl url(Q(file));
  if (url.scheme().isEmpty()) url = QUrl::fromLocalFile(Q(file));
  QDesktopServices::openUrl(url);
}

namespace {

QCursor CursorFrom(const CursorImage& img) {
  QImage image(img.width, img.height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      char c = img.rows[y][x];
      if (c == 'X') image.setPixel(x, y, qRgba(0, 0, 0, 255));
      if (c == 'o') image.setPixel(x, y, qRgba(255, 255, 255, 255));
    }
  }
  return QCursor(QPixmap::fromImage(image), img.hotX, img.hotY);
}

Qt::Alignment AlignmentOf(Alignment a, TextLayout l) {
  Qt::Alignment h = a == Alignment::Center ? Qt::AlignHCenter : a == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft;
  Qt::Alignment v = l == TextLayout::Center   ? Qt::AlignVCenter
                    : l == TextLayout::Bottom ? Qt::AlignBottom
                                              : Qt::AlignTop;
  return h | v;
}

// A caption as a tool reads it: blanks that only make room on the screen
// (ideographic spaces among them) read as one space; lines stay lines.
QString Spoken(const QString& caption) {
  static const QRegularExpression kBlanks(QStringLiteral("[ \u3000]+"));
  QStringList lines = caption.split(u'\n');
  for (QString& line : lines) line = line.replace(kBlanks, QStringLiteral(" ")).trimmed();
  return lines.join(u'\n');
}

// The up and down arrows of an up-down control.
class ArrowPair : public QWidget {
 public:
  explicit ArrowPair(QWidget* parent) : QWidget(parent), up(new QToolButton(this)), down(new QToolButton(this)) {
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setFocusPolicy(Qt::NoFocus);
    down->setFocusPolicy(Qt::NoFocus);
    Name(QString());
  }
  void Place(int w, int h) {
    up->setGeometry(0, 0, w, h / 2);
    down->setGeometry(0, h / 2, w, h - h / 2);
  }
  // What the arrows do to the field they step, for tools that read the
  // dialog aloud: the arrow shapes alone say nothing of which field.
  void Name(const QString& field) {
    const QString prefix = field.isEmpty() ? QString() : field + u' ';
    const QString more = prefix + QString::fromUtf8("増やす"), less = prefix + QString::fromUtf8("減らす");
    if (up->accessibleName() != more) up->setAccessibleName(more);
    if (down->accessibleName() != less) down->setAccessibleName(less);
  }
  QToolButton* up;
  QToolButton* down;
};

// A panel: its single border (a frame line), then its outer and its inner
// bevel, each bevelWidth wide. Controls inside it lie above the drawing.
class PanelWidget : public QWidget {
 public:
  PanelWidget(Panel& panel, Look& look, QWidget* parent) : QWidget(parent), panel_(panel), look_(look) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect r = rect();
    if (panel_.singleBorder) {
      p.setPen(look_.Resolve(clWindowFrame));
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }
    const int w = panel_.bevelWidth;
    for (Bevel bevel : {panel_.BevelOuter(), panel_.bevelInner}) {
      if (bevel == Bevel::None) continue;
      look_.DrawBevel(p, r, w, bevel == Bevel::Raised);
      r.adjust(w, w, -w, -w);
    }
  }

 private:
  Panel& panel_;
  Look& look_;
};

// A bevel: a line or box drawn over its container, as a decoration draws.
class BevelLine : public QFrame {
 public:
  explicit BevelLine(QWidget* parent) : QFrame(parent) {}
};

// What a tool hears of a bevel: a separator (a line) or a filler (a box),
// with no name; Qt's own interface names a frame after its group box.
class QuietDecoration : public QAccessibleWidget {
 public:
  QuietDecoration(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
  QString text(QAccessible::Text) const override { return QString(); }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
    return {};
  }
};

// The corner of the frame a window manager put the window in, from the
// root's; none when the window is not in one. Asked of the server, not of
// Qt, whose frame margins may still be those from before the reparenting.
// The window manager may destroy its frame meanwhile: errors are dropped.
std::optional<QPoint> FrameCorner(xcb_connection_t* c, xcb_window_t w) {
  xcb_generic_error_t* error = nullptr;
  xcb_window_t frame = w;
  for (;;) {
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, frame), &error);
    std::free(error);
    if (r == nullptr) return std::nullopt;
    const xcb_window_t parent = r->parent;
    const xcb_window_t root = r->root;
    std::free(r);
    if (parent == root || parent == XCB_WINDOW_NONE) break;
    frame = parent;
  }
  if (frame == w) return std::nullopt;
  error = nullptr;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), &error);
  std::free(error);
  if (g == nullptr) return std::nullopt;
  const QPoint corner(g->x, g->y);
  std::free(g);
  return corner;
}

class DialogWindow : public QWidget, public NativeWindow {
 public:
  DialogWindow(Form& f, Look& look) : NativeWindow(f), form_(f), look_(look) {
    [[maybe_unused]] static const bool kAsDialogs = (QAccessible::installFactory(DialogRole), true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setObjectName(Q(f.Name()));
    Build();
  }
  // Qt's logical pixels for a rectangle of the program's, whose size is in
  // device pixels.
  static QRect Logical(QRect device) {
    const qreal r = DeviceSpace::Ratio();
    return {qRound(device.x() / r), qRound(device.y() / r), std::max(1, qRound(device.width() / r)),
            std::max(1, qRound(device.height() / r))};
  }
  // The form's bounds as the window's logical geometry.
  QRect LogicalBounds() const {
    QRect b = ClampedBounds(form_);
    b.translate(-DeviceSpace::Origin());
    return QRect(DeviceSpace::ToLogical(b.topLeft()), Logical(b).size());
  }

  ~DialogWindow() override {
    // The controls' widgets go with this one; no signal may reach the form.
    for (auto& [c, w] : widgets_) w->disconnect();
  }

  void Update(uint8_t flags) override;
  void Raise(bool) override {
    // Minimised or hidden by the window manager while the form stays shown.
    if (form_.Visible() && (isMinimized() || !isVisible())) showNormal();
    raise();
    activateWindow();
  }
  void Destroy() override {
    if (busy_ != 0) {
      hide();
      deleteLater();
    } else {
      delete this;
    }
  }

 protected:
  // i3 puts the frame of a window it maps where the window asked to be,
  // though the window's gravity is static (the client asked for that place),
  // so the dialog stands off the centre by i3's title bar; a move after the
  // map it honours. So when the window manager's first report of the place
  // (synthetic, in root coordinates) has the frame's corner at the place
  // asked for, that place is asked for again, once.
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override {
    if (placing_ && type == "xcb_generic_event_t") {
      const auto* e = static_cast<const xcb_generic_event_t*>(message);
      const auto* ev = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      if (e->response_type == (XCB_CONFIGURE_NOTIFY | 0x80) && ev->window == winId()) {
        const QPoint asked = *placing_;
        placing_.reset();
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
        if (c != nullptr && QPoint(ev->x, ev->y) != asked && FrameCorner(c, ev->window) == asked) {
          const uint32_t at[2] = {static_cast<uint32_t>(asked.x()), static_cast<uint32_t>(asked.y())};
          xcb_configure_window(c, ev->window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
          xcb_flush(c);
        }
      }
    }
    return QWidget::nativeEvent(type, message, result);
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    Run([&] { input::CloseRequest(form_); });
  }
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  template <class F>
  void Run(F&& f) {
    ++busy_;
    f();
    --busy_;
  }
  // Qt's interface for a plain top-level widget has the role of a client
  // area ("filler" over AT-SPI); these windows are dialogs. A bevel's would
  // be a frame, a top-level window's role to a tool.
  static QAccessibleInterface* DialogRole(const QString& key, QObject* o) {
    if (key == QLatin1String("QWidget") && dynamic_cast<DialogWindow*>(o) != nullptr)
      return new QAccessibleWidget(static_cast<QWidget*>(o), QAccessible::Dialog);
    if (auto* bevel = dynamic_cast<BevelLine*>(o); bevel != nullptr && key == QLatin1String("QFrame"))
      return new QuietDecoration(bevel,
                                 bevel->frameShape() == QFrame::Box ? QAccessible::Client : QAccessible::Separator);
    return nullptr;
  }
  void Build();
  void AskForFixedFrame();
  // What a tool calls the control: the text of the label that stands for a
  // field, else its group box's title; a label's own text as it reads; empty
  // where Qt's name from the widget's text is the one.
  QString AccessibleName(const Control& c) const;
  QString FieldName(const Control& c) const;
  QWidget* Make(Control& c, QWidget* parent);
  QWidget* Clicks(QAbstractButton* w, Control& c);
  void SyncControl(Control& c, QWidget* w, int ppi);
  void SetCursor(QWidget* w, const CursorImage* image);
  Control* ControlOf(QObject* o) const {
    for (QObject* p = o; p != nullptr && p != this; p = p->parent()) {
      auto it = owners_.find(p);
      if (it != owners_.end()) return it->second;
    }
    return nullptr;
  }

  Form& form_;
  Look& look_;
  // Handlers of this window now running: it may be destroyed only after them.
  int busy_ = 0;
  std::unordered_map<Control*, QWidget*> widgets_;
  std::unordered_map<QObject*, Control*> owners_;
  // The label that stands for each field that has one.
  std::unordered_map<const Control*, const Label*> labels_;
  // Each cursor image becomes a QCursor once; the table may put another
  // image under a number, so the image is the key.
  std::unordered_map<const CursorImage*, QCursor> cursors_;
  std::unordered_map<QWidget*, const CursorImage*> shownCursors_;
  bool syncing_ = false;
  // Where the dialog asked to be mapped (the X server's pixels, from the
  // root's corner), until the window manager first reports its place.
  std::optional<QPoint> placing_;
};

// Qt asks for a resize handle and resizing on every decorated window; these
// dialogs ask for a title bar with its menu and close box, moving and closing
// only (no minimise, maximise or resize), before each map.
void DialogWindow::AskForFixedFrame() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return;
  static const char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (r == nullptr) return;
  enum : uint32_t { kFunctions = 1, kDecorations = 2, kMove = 4, kClose = 32, kBorder = 2, kTitle = 8, kMenu = 16 };
  const uint32_t hints[5] = {kFunctions | kDecorations, kMove | kClose, kBorder | kTitle | kMenu, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), r->atom, r->atom, 32, 5, hints);
  std::free(r);
}

QWidget* DialogWindow::Clicks(QAbstractButton* w, Control& c) {
  QObject::connect(w, &QAbstractButton::clicked, [this, &c] { Run([&] { input::ControlClick(c); }); });
  return w;
}

QWidget* DialogWindow::Make(Control& c, QWidget* parent) {
  if (dynamic_cast<Button*>(&c) != nullptr) {
    auto* w = new QPushButton(parent);
    w->setAutoDefault(false);
    return Clicks(w, c);
  }
  if (auto* m = dynamic_cast<Memo*>(&c)) {
    auto* w = new QTextEdit(parent);
    w->setAcceptRichText(false);
    w->setLineWrapMode(m->wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    w->setFrameShape(m->border ? QFrame::StyledPanel : QFrame::NoFrame);
    w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(w, &QTextEdit::textChanged, [this, w, m] {
      if (syncing_) return;
      Run([&] { input::ControlText(*m, w->toPlainText().toStdString()); });
    });
    return w;
  }
  if (auto* e = dynamic_cast<Edit*>(&c)) {
    auto* w = new QLineEdit(parent);
    w->setFrame(e->border);
    QObject::connect(w, &QLineEdit::textEdited,
                     [this, e](const QString& t) { Run([&] { input::ControlText(*e, t.toStdString()); }); });
    return w;
  }
  if (dynamic_cast<CheckBox*>(&c) != nullptr) return Clicks(new QCheckBox(parent), c);
  if (dynamic_cast<RadioButton*>(&c) != nullptr) {
    // Exclusive among its container's radio buttons, as the library groups
    // them; which is also what makes accessibility tools call it a radio button.
    auto* w = new QRadioButton(parent);
    w->setAutoExclusive(true);
    return Clicks(w, c);
  }
  if (auto* u = dynamic_cast<UpDown*>(&c)) {
    auto* w = new ArrowPair(parent);
    QObject::connect(w->up, &QToolButton::clicked, [this, u] { Run([&] { input::ControlStep(*u, +1); }); });
    QObject::connect(w->down, &QToolButton::clicked, [this, u] { Run([&] { input::ControlStep(*u, -1); }); });
    return w;
  }
  if (dynamic_cast<GroupBox*>(&c) != nullptr) return new QGroupBox(parent);
  if (auto* bevel = dynamic_cast<BevelFrame*>(&c)) {
    auto* w = new BevelLine(parent);
    w->setFrameShape(bevel->shape == BevelShape::Box ? QFrame::Box : QFrame::HLine);
    w->setFrameShadow(bevel->style == Bevel::Raised ? QFrame::Raised : QFrame::Sunken);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
  }
  if (auto* panel = dynamic_cast<Panel*>(&c)) return new PanelWidget(*panel, look_, parent);
  // Labels, the link label among them: the pointer goes to the library,
  // which knows which label it is over.
  auto* w = new QLabel(parent);
  w->setMouseTracking(true);
  w->setTextFormat(Qt::PlainText);
  return w;
}

void DialogWindow::Build() {
  for (Control* c : form_.Controls()) {
    QWidget* parent = this;
    if (c->container != nullptr) {
      auto it = widgets_.find(c->container);
      if (it != widgets_.end()) parent = it->second;
    }
    QWidget* w = Make(*c, parent);
    // The control's name as the object name only: a description is read aloud.
    w->setObjectName(Q(c->Name()));
    widgets_[c] = w;
    if (auto* label = dynamic_cast<Label*>(c); label != nullptr && label->focusControl != nullptr)
      labels_[label->focusControl] = label;
    owners_[w] = c;
    w->installEventFilter(this);
    for (QObject* child : w->children()) {
      if (child->isWidgetType()) child->installEventFilter(this);
    }
  }
  // A label's buddy ties it to its field for tools: "label for" on the
  // label, "labelled by" on the field (Qt adds the group box after it).
  for (Control* c : form_.Controls()) {
    auto* label = dynamic_cast<Label*>(c);
    auto* l = dynamic_cast<QLabel*>(widgets_[c]);
    if (label != nullptr && l != nullptr && label->focusControl != nullptr) l->setBuddy(widgets_[label->focusControl]);
  }
}

QString DialogWindow::AccessibleName(const Control& c) const {
  if (dynamic_cast<const Label*>(&c) != nullptr) {
    const QString caption = Q(c.Caption());
    const QString spoken = Spoken(caption);
    return spoken != caption ? spoken : QString();
  }
  return FieldName(c);
}

QString DialogWindow::FieldName(const Control& c) const {
  const Control* field = &c;
  if (auto* u = dynamic_cast<const UpDown*>(&c); u != nullptr && u->Associated() != nullptr)
    field = u->Associated();
  else if (dynamic_cast<const Edit*>(&c) == nullptr)
    return QString();
  if (auto it = labels_.find(field); it != labels_.end()) return Q(it->second->Caption()).simplified();
  for (const Control* p = field->container; p != nullptr; p = p->container) {
    if (dynamic_cast<const GroupBox*>(p) != nullptr) return Q(p->Caption()).simplified();
  }
  return QString();
}

void DialogWindow::SetCursor(QWidget* w, const CursorImage* image) {
  const CursorImage*& shown = shownCursors_[w];
  if (image == shown) return;
  shown = image;
  if (image == nullptr) return w->unsetCursor();
  auto it = cursors_.find(image);
  if (it == cursors_.end()) it = cursors_.emplace(image, CursorFrom(*image)).first;
  w->setCursor(it->second);
}

void DialogWindow::SyncControl(Control& c, QWidget* w, int ppi) {
  Rect r = c.ClientBounds();
  Point base = c.container != nullptr ? c.container->ClientOrigin() : Point{};
  QRect place = Logical(QRect(r.left - base.x, r.top - base.y, r.right - r.left, r.bottom - r.top));
  if (auto* bevel = dynamic_cast<BevelFrame*>(&c); bevel != nullptr && bevel->shape != BevelShape::Box) {
    // A separator: a two-pixel line along the bottom (or top) of the place.
    int y = bevel->shape == BevelShape::BottomLine ? place.bottom() - 1 : place.top();
    place = QRect(place.left(), y, place.width(), std::max(1, qRound(2 / DeviceSpace::Ratio())));
  }
  if (w->geometry() != place) w->setGeometry(place);
  w->setVisible(c.Showing());
  w->setEnabled(c.OwnEnabled());
  const Font& font = c.GetFont();
  w->setFont(look_.FontFor(font, ppi));
  QPalette pal = w->palette();
  // The font's colour for the enabled look only: a disabled control's texts
  // and arrows are drawn in the desktop's grey text colour.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::WindowText, look_.Resolve(font.color));
    pal.setColor(g, QPalette::Text, look_.Resolve(font.color));
  }
  const QColor grey = look_.Resolve(clGrayText);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, role, grey);
  pal.setColor(QPalette::Base, look_.Resolve(c.GetColor()));
  pal.setColor(QPalette::Window, look_.Resolve(c.GetColor()));
  w->setPalette(pal);
  SetCursor(w, c.cursor != 0 ? App().screen.Cursor(c.cursor) : nullptr);

  QString text = Q(c.Caption());
  if (QString name = AccessibleName(c); w->accessibleName() != name) w->setAccessibleName(name);
  if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
    if (b->text() != text) b->setText(text);
    if (auto* k = dynamic_cast<CheckBox*>(&c)) b->setChecked(k->Checked());
    if (auto* radio = dynamic_cast<RadioButton*>(&c); radio != nullptr && b->isChecked() != radio->Checked()) {
      // The library's selection, even one that leaves the group without any.
      b->setAutoExclusive(false);
      b->setChecked(radio->Checked());
      b->setAutoExclusive(true);
    }
  } else if (auto* m = dynamic_cast<QTextEdit*>(w)) {
    auto* memo = static_cast<Memo*>(&c);
    if (m->toPlainText() != text) {
      m->setPlainText(text);
      m->selectAll();
      m->setAlignment(memo->alignment == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    if (memo->selLength == memo->Text().size() && memo->selLength != 0) m->selectAll();
  } else if (auto* e = dynamic_cast<QLineEdit*>(w)) {
    if (e->text() != text) e->setText(text);
  } else if (auto* g = dynamic_cast<QGroupBox*>(w)) {
    g->setTitle(text);
  } else if (auto* a = dynamic_cast<ArrowPair*>(w)) {
    a->Place(place.width(), place.height());
    a->Name(FieldName(c));
  } else if (auto* l = dynamic_cast<QLabel*>(w)) {
    auto& label = static_cast<Label&>(c);
    if (l->text() != text) l->setText(text);
    l->setAlignment(AlignmentOf(label.alignment, label.layout));
    l->setAutoFillBackground(!label.transparent);
  } else if (dynamic_cast<PanelWidget*>(w) != nullptr) {
    w->update();
  }
}

void DialogWindow::Update(uint8_t flags) {
  syncing_ = true;
  if (flags & kDirtyGeometry) setGeometry(LogicalBounds());
  if (flags & (kDirtyLook | kDirtyVisible)) {
    if (windowTitle() != Q(form_.Caption())) setWindowTitle(Q(form_.Caption()));
    setFixedSize(Logical(QRect(0, 0, ClampExtent(form_.ClientWidth()), ClampExtent(form_.ClientHeight()))).size());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look_.Resolve(form_.GetColor()));
    setPalette(pal);
    // Widgets draw fonts in logical pixels.
    const int ppi = std::max(1, qRound(App().Platform().PixelsPerInch() / DeviceSpace::Ratio()));
    setFont(look_.FontFor(form_.GetFont(), ppi));
    for (Control* c : form_.Controls()) SyncControl(*c, widgets_[c], ppi);
  }
  if (flags & kDirtyVisible) {
    if (form_.Visible() && !isVisible()) {
      setGeometry(LogicalBounds());
      AskForFixedFrame();
      placing_ = ClampedBounds(form_).topLeft();
      show();
      raise();
      activateWindow();
    } else if (!form_.Visible() && isVisible()) {
      placing_.reset();
      hide();
    }
  }
  if (Control* active = form_.ActiveControl()) {
    QWidget* w = widgets_[active];
    if (w != nullptr && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
  }
  syncing_ = false;
}

bool DialogWindow::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    Control* c = ControlOf(o);
    if (c != nullptr && !syncing_ && c != form_.ActiveControl()) Run([&] { input::ControlFocus(*c); });
    return false;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // The arrows move a radio group's selection; up and down step a number
    // field's up-down.
    bool arrows = dynamic_cast<QRadioButton*>(o) != nullptr;
    if (auto* edit = dynamic_cast<Edit*>(ControlOf(o)); edit != nullptr && edit->upDown != nullptr)
      arrows = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down;
    uint16_t vk = 0;
    switch (k->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab: vk = VK_TAB; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: vk = VK_RETURN; break;
      case Qt::Key_Escape: vk = VK_ESCAPE; break;
      case Qt::Key_F1: vk = VK_F1; break;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Left:
      case Qt::Key_Right:
        if (arrows)
          vk = k->key() == Qt::Key_Up     ? VK_UP
               : k->key() == Qt::Key_Down ? VK_DOWN
               : k->key() == Qt::Key_Left ? VK_LEFT
                                          : VK_RIGHT;
        break;
      default: break;
    }
    if (vk == 0) return false;
    ShiftState shift = ShiftFrom(k->modifiers(), Qt::NoButton);
    if (k->key() == Qt::Key_Backtab) shift |= ssShift;
    Run([&] { input::KeyDown(form_, vk, shift); });
    return true;
  }
  if (dynamic_cast<QLabel*>(o) == nullptr) return false;
  // Labels: what the pointer does goes to the library in screen coordinates.
  auto global = [] {
    QPoint p = DeviceSpace::FromLogical(QCursor::pos());
    return Point{p.x(), p.y()};
  };
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      MouseButton b;
      if (!ButtonFrom(m->button(), b)) return false;
      QPoint p = DeviceSpace::FromLogical(m->globalPosition().toPoint());
      ShiftState shift = ShiftFrom(m->modifiers(), m->buttons());
      Run([&] {
        if (e->type() == QEvent::MouseButtonPress)
          input::MouseDown(form_, b, shift, {p.x(), p.y()});
        else
          input::MouseUp(form_, b, shift, {p.x(), p.y()});
      });
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      QPoint p = DeviceSpace::FromLogical(m->globalPosition().toPoint());
      Run([&] { input::MouseMove(form_, ShiftFrom(m->modifiers(), m->buttons()), {p.x(), p.y()}); });
      return false;
    }
    case QEvent::Enter:
    case QEvent::Leave: Run([&] { input::MouseMove(form_, 0, global()); }); return false;
    default: return false;
  }
}

}  // namespace

NativeWindow* CreateDialogWindow(State& s, Form& f) {
  auto* w = new DialogWindow(f, s.look);
  w->Update(kDirtyAll & ~kDirtyVisible);
  return w;
}

}  // namespace platform::qt
