// Button windows on Qt's X connection. Thousands of them are the program's
// whole work, and a QWindow per button costs a backing store, a dozen
// properties and a round trip or two per window, all of which the window
// manager has to read. The face is rendered once per distinct look into a
// server-side pixmap that every window with that look shows as its
// background, so the X server repaints exposed buttons without asking the
// program. Input reaches the library through a native event filter.
#include "platform/qt/button_windows.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/qt/accessible_buttons.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/icon.h"
#include "ui/input.h"

namespace platform::qt {

using namespace ui;

namespace {

// Interns the atoms with one round trip: every request leaves before the
// first reply is read. An atom the server does not answer is 0.
template <size_t N>
void InternAtoms(xcb_connection_t* c, const char* const (&names)[N], xcb_atom_t* const (&out)[N]) {
  xcb_intern_atom_cookie_t cookies[N];
  for (size_t i = 0; i < N; ++i) cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(names[i])), names[i]);
  for (size_t i = 0; i < N; ++i) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
    *out[i] = r != nullptr ? r->atom : 0;
    std::free(r);
  }
}

// The text the face shows: its panels' captions, one line each.
QString FaceText(Form& form) {
  QString text;
  for (Control* c : form.Controls()) {
    auto* panel = dynamic_cast<Panel*>(c);
    if (panel == nullptr || panel->Caption().empty()) continue;
    if (!text.isEmpty()) text += u'\n';
    text += Q(panel->Caption());
  }
  return text;
}

// The whole window: colour, frame line, and each panel's bevel and text.
void PaintFace(QPainter& p, Form& form, Look& s, QSize size, int ppi) {
  QRect all(QPoint(0, 0), size);
  p.fillRect(all, s.Resolve(form.GetColor()));
  int frame = form.FrameWidth();
  if (frame > 0) {
    p.setPen(s.Resolve(clWindowFrame));
    p.drawRect(all.adjusted(0, 0, -1, -1));
  }
  QRect client = all.adjusted(frame, frame, -frame, -frame);
  const Font& font = form.GetFont();
  p.setFont(s.FontFor(font, ppi));
  const QColor text = s.Resolve(font.color);
  for (Control* c : form.Controls()) {
    auto* panel = dynamic_cast<Panel*>(c);
    if (panel == nullptr) continue;
    QRect r = panel->align == Align::Client
                  ? client
                  : QRect(client.left() + c->left, client.top() + c->top, c->width, c->height);
    if (panel->BevelOuter() != Bevel::None) {
      s.DrawBevel(p, r, panel->bevelWidth, panel->BevelOuter() == Bevel::Raised);
      // The caption stands inside the bevel, centred there, and a wider one is cut off at it.
      const int inset = std::clamp(int(panel->bevelWidth), 0, std::min(r.width(), r.height()) / 2);
      r.adjust(inset, inset, -inset, -inset);
    }
    p.setPen(text);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, Q(panel->Caption()));
  }
}

// Everything PaintFace reads, as one key: equal keys draw equal faces.
std::string FaceKey(Form& form, const Look& s, QSize size, int ppi) {
  std::string key;
  auto add = [&](uint64_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(uint64_t(size.width()) << 32 | uint32_t(size.height()));
  add(uint64_t(uint32_t(ppi)) << 32 | s.Resolve(form.GetColor()).rgb());
  add(uint64_t(form.FrameWidth()) << 32 | s.Resolve(clWindowFrame).rgb());
  // DrawBevel's colours.
  add(uint64_t(s.Resolve(clBtnHighlight).rgb()) << 32 | s.Resolve(clBtnShadow).rgb());
  const Font& font = form.GetFont();
  add(s.Resolve(font.color).rgb());
  add(uint64_t(uint32_t(font.size)) << 32 | uint64_t(font.style) << 8 | uint64_t(font.pitch));
  key += font.name;
  key += '\0';
  for (Control* c : form.Controls()) {
    auto* panel = dynamic_cast<Panel*>(c);
    if (panel == nullptr) continue;
    add(uint64_t(panel->align) << 48 | uint64_t(panel->BevelOuter()) << 40 |
        uint64_t(uint8_t(panel->bevelWidth)) << 32);
    add(uint64_t(uint32_t(c->left)) << 32 | uint32_t(c->top));
    add(uint64_t(uint32_t(c->width)) << 32 | uint32_t(c->height));
    key += panel->Caption();
    key += '\0';
  }
  return key;
}

// A press of thousands of windows sends the server far more than it takes
// in at once, about 5 KiB a window. xcb waits for room before each 16 KiB it
// writes, and once a server slowed by thousands of windows kept it waiting,
// each of those waits ended in a wake-up of its own, costlier the longer the
// wait: the client's time per window doubled from 1,000 to 10,000. Here the
// client waits instead until the server has taken nearly all it was sent,
// then goes on for a megabyte or so without a wait (70 KiB where the
// system keeps the socket's buffer at its usual 208 KiB).
class WritePacing {
 public:
  explicit WritePacing(int fd) : fd_(fd) {
    int size = kBuffer;
    socklen_t length = sizeof size;
    if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, length) != 0 ||
        getsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0)
      return;
    // A smaller one leaves too little between the marks for xcb's 16 KiB.
    if (size < (256 << 10)) return;
    // A unix socket is writable while less than a quarter of its buffer is
    // taken; xcb waits beyond that, so the wait here starts below it. The
    // system may grant less than asked (net.core.wmem_max).
    high_ = size / 4 - size / 16;
    low_ = size / 64;
  }

  // Before a window's requests: waits when the server is far behind.
  void BeforeWindow(xcb_connection_t* c) {
    int queued = 0;
    if (high_ == 0 || ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= high_) return;
    xcb_flush(c);
    // Writable again once less than a quarter of this smaller buffer is
    // taken (the system doubles what it is given): low_.
    int size = 2 * low_;
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    pollfd p{fd_, POLLOUT, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    size = kBuffer;
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  }

 private:
  static constexpr int kBuffer = 4 << 20;
  int fd_;
  int high_ = 0;  // bytes in the socket beyond which the client waits; 0: never
  int low_ = 0;   // and until which it waits
};

struct Face {
  xcb_pixmap_t pixmap = 0;
  uint32_t users = 0;
};

struct XButton : NativeWindow {
  XButton(Form& f, Layer& l) : NativeWindow(f), layer(l) {}
  void Update(uint8_t flags) override;
  void Raise(bool activate) override;
  void Destroy() override;

  Layer& layer;
  xcb_window_t id = 0;
  Face* face = nullptr;
  const std::string* faceKey = nullptr;  // the face's key in the cache
  QRect sent;                            // the bounds the X server was last told
  QSize size;                            // the size the window has, whoever chose it
  uint32_t moves = 1;                    // the number of the move that sent it (1: made there)
  struct Move {
    QPoint at;
    uint32_t number = 0;
  };
  std::array<Move, 4> recent;  // places sent before that one
  size_t nextRecent = 0;
  // The newest move reported by the window manager (synthetic notifies) and
  // by the server (real ones): each source reports in order, the two not in
  // step with each other.
  uint32_t reported = 0, reportedByServer = 0;
  bool made = false;                // the X window exists; it is made where the form first shows
  bool reparented = false;          // the window manager put a frame around it
  std::optional<std::string> name;  // the caption the X server was last told
  bool mapped = false;
  bool watched = false;        // structure notifies selected: from the first map on
  bool mapUnanswered = false;  // mapped by the program, not yet shown or taken over by the window manager
};

// Button presses and releases, motion and key presses carry the fields the
// filter reads at the same places, so one struct reads all four.
template <class E>
constexpr bool LaidOutAsButtonEvent() {
  using B = xcb_button_press_event_t;
  return sizeof(E) == sizeof(B) && offsetof(E, detail) == offsetof(B, detail) &&
         offsetof(E, time) == offsetof(B, time) && offsetof(E, event) == offsetof(B, event) &&
         offsetof(E, root_x) == offsetof(B, root_x) && offsetof(E, root_y) == offsetof(B, root_y) &&
         offsetof(E, state) == offsetof(B, state);
}
static_assert(LaidOutAsButtonEvent<xcb_motion_notify_event_t>() && LaidOutAsButtonEvent<xcb_key_press_event_t>());

// X key symbols of the keys the library knows.
uint16_t VirtualKeyFromSym(uint32_t sym) {
  if (sym >= 'a' && sym <= 'z') return static_cast<uint16_t>(sym - 'a' + 'A');
  if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) return static_cast<uint16_t>(sym);
  if (sym >= 0xFFBE && sym <= 0xFFD5) return static_cast<uint16_t>(VK_F1 + (sym - 0xFFBE));
  switch (sym) {
    case 0x20: return VK_SPACE;
    case 0xFF0D:
    case 0xFF8D: return VK_RETURN;
    case 0xFF1B: return VK_ESCAPE;
    case 0xFF09:
    case 0xFE20: return VK_TAB;
    case 0xFF08: return VK_BACK;
    case 0xFFE1:
    case 0xFFE2: return VK_SHIFT;
    case 0xFF51: return VK_LEFT;
    case 0xFF52: return VK_UP;
    case 0xFF53: return VK_RIGHT;
    case 0xFF54: return VK_DOWN;
    default: return 0;
  }
}

ShiftState ShiftFromX(uint16_t state) {
  ShiftState s = 0;
  if (state & XCB_MOD_MASK_SHIFT) s |= ssShift;
  if (state & XCB_MOD_MASK_1) s |= ssAlt;
  if (state & XCB_MOD_MASK_CONTROL) s |= ssCtrl;
  if (state & XCB_BUTTON_MASK_1) s |= ssLeft;
  if (state & XCB_BUTTON_MASK_3) s |= ssRight;
  if (state & XCB_BUTTON_MASK_2) s |= ssMiddle;
  return s;
}

}  // namespace

class Layer : public QAbstractNativeEventFilter, public AccessibleHost {
 public:
  Layer(xcb_connection_t* c, xcb_screen_t* screen, QImage::Format format, Look& look, const ProgramIdentity& id)
      : look_(look), c_(c), screen_(screen), format_(format) {
    // WM_CLASS: the instance and the class name, each ending in NUL.
    wmClass_.append(id.instanceName).push_back('\0');
    wmClass_.append(id.className).push_back('\0');
    InternAtoms(c_,
                {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING",
                 "_NET_ACTIVE_WINDOW", "_NET_WM_ICON", "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR",
                 "_NET_WM_STATE_SKIP_PAGER", "_NET_SUPPORTING_WM_CHECK"},
                {&protocols_, &deleteWindow_, &motif_, &pid_, &netName_, &utf8_, &activeWindow_, &icon_, &netWmState_,
                 &skipTaskbar_, &skipPager_, &wmCheck_});
    // The X window managers of weston and of the wlroots compositors (sway)
    // place or tile every window they manage and ignore its moves, and i3
    // tiles them or, floating, makes them at least 75 x 50; windows they do
    // not manage stand where they are put, at their own size.
    const std::string wm = WindowManagerName();
    placeOurselves_ = wm == "Weston WM" || wm == "wlroots wm" || wm == "i3";
    // The compositors' X window managers undo a focus change they did not
    // make, to the window they focused or to none; XWayland's own focus
    // follows the pointer until then, which is as far as the keyboard gets.
    takeFocus_ = wm == "i3";
    gc_ = xcb_generate_id(c_);
    xcb_create_gc(c_, gc_, screen_->root, 0, nullptr);
    maxRequestBytes_ = static_cast<size_t>(xcb_get_maximum_request_length(c_)) * 4;
    pacing_.emplace(xcb_get_file_descriptor(c_));
    LoadKeymap();
    qApp->installNativeEventFilter(this);
    nudge_.setSingleShot(true);
    QObject::connect(&nudge_, &QTimer::timeout, &context_, [this] { Nudge(); });
    // Requests made while handling timers and posted work leave before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [c = c_] { xcb_flush(c); });
    AccessibleButtons::Serve(this);
  }
  ~Layer() override {
    AccessibleButtons::Serve(nullptr);
    for (auto& [key, face] : faces_) xcb_free_pixmap(c_, face.pixmap);
    xcb_free_gc(c_, gc_);
  }

  // The QImage format whose pixels the screen's root visual takes as they are:
  // TrueColor of depth 24 or 30 in 32-bit little-endian pixels; Format_Invalid
  // for anything else.
  static QImage::Format PixelFormat(xcb_connection_t* c, xcb_screen_t* screen) {
    struct Layout {
      uint8_t depth;
      uint32_t red, green, blue;
      QImage::Format format;
    };
    static constexpr Layout kLayouts[] = {{24, 0xFF0000, 0xFF00, 0xFF, QImage::Format_RGB32},
                                          {30, 0x3FF00000, 0xFFC00, 0x3FF, QImage::Format_RGB30},
                                          {30, 0x3FF, 0xFFC00, 0x3FF00000, QImage::Format_BGR30}};
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return QImage::Format_Invalid;
    bool wide = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
      if (it.data->depth == screen->root_depth) wide = it.data->bits_per_pixel == 32;
    if (!wide) return QImage::Format_Invalid;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != screen->root_depth) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        const xcb_visualtype_t& t = *v.data;
        if (t.visual_id != screen->root_visual || t._class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
        for (const Layout& l : kLayouts)
          if (l.depth == d.data->depth && l.red == t.red_mask && l.green == t.green_mask && l.blue == t.blue_mask)
            return l.format;
      }
    }
    return QImage::Format_Invalid;
  }

  // The X window waits for the form's first showing: the library makes a
  // form's handle at 0,0 and places it afterwards, and a window made there
  // and then moved costs a ConfigureNotify, which Qt checks against its
  // whole queue, so a press of many clones grew dearer per clone.
  XButton* Create(Form& f) {
    auto* b = new XButton(f, *this);
    b->id = xcb_generate_id(c_);
    b->sent = ClampedBounds(f);
    b->size = b->sent.size();
    windows_.emplace(b->id, b);
    if (AccessibleButtons* a = AccessibleButtons::Existing()) a->Created(b->id);
    return b;
  }

  void Make(XButton& b) {
    pacing_->BeforeWindow(c_);
    b.made = true;
    b.recent.fill({b.sent.topLeft(), b.moves});
    uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST, placeOurselves_ ? 1u : 0u, kInputEvents};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, b.id, screen_->root, static_cast<int16_t>(b.sent.x()),
                      static_cast<int16_t>(b.sent.y()), static_cast<uint16_t>(b.sent.width()),
                      static_cast<uint16_t>(b.sent.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    SetName(b);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass_.size()), wmClass_.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, protocols_, XCB_ATOM_ATOM, 32, 1, &deleteWindow_);
    uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, pid_, XCB_ATOM_CARDINAL, 32, 1, &pid);
    // WM_HINTS: takes the keyboard focus, starts out normal.
    uint32_t hints[9] = {1 | 2, 1, 1};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    uint32_t motif[5] = {2, 0, 0, 0, 0};  // decorations given: none
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, motif_, motif_, 32, 5, motif);
    const std::vector<uint32_t>& icon = IconData();
    if (!icon.empty())
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, icon_, XCB_ATOM_CARDINAL, 32,
                          static_cast<uint32_t>(icon.size()), icon.data());
    UpdateFace(b);
  }

  void Destroy(XButton* b) {
    if (AccessibleButtons* a = AccessibleButtons::Existing()) a->Destroyed(b->id);
    windows_.erase(b->id);
    if (!b->made) {
      // Never shown: nothing on the server.
    } else if (Application::Exists() && App().Terminating()) {
      // The program is ending: the server destroys what is left when the
      // connection closes, all in one step. A request each would keep the
      // toolkit's teardown waiting for the server to work through them all.
      leftStanding_.push_back(b->id);
    } else {
      // An owned window that closes with the focus hands it to its owner, as the
      // platform the program was made for does; left alone, the window manager
      // keeps it, and keys do nothing until the user clicks a button. Handed
      // before the destroy: the keyboard of a focused window destroyed reverts
      // to the root, and some window managers (i3) answer that by focusing a
      // window of their own, after the hand-off.
      if (b->id == focused_) {
        focused_ = 0;
        auto* owner = dynamic_cast<Form*>(b->GetForm().Owner());
        if (owner != nullptr && !owner->Destroying() && owner->HandleAllocated() && owner->Visible())
          NativeWindow::Of(owner->Handle()).Raise(true);
      }
      xcb_destroy_window(c_, b->id);
    }
    Release(b->face);
    delete b;
  }

  void Update(XButton& b, uint8_t flags) {
    Form& f = b.GetForm();
    if (!b.made) {
      b.sent = ClampedBounds(f);
      b.size = b.sent.size();
      if (!(flags & kDirtyVisible) || !f.Visible()) {
        AccessibleButtons* a = AccessibleButtons::Existing();
        if (a != nullptr && (flags & kDirtyLook)) a->FaceChanged(b.id);
        return;
      }
      Make(b);
    }
    QSize before = b.sent.size();
    if (flags & (kDirtyGeometry | kDirtyVisible)) Configure(b, ClampedBounds(f));
    if (flags & kDirtyLook) SetName(b);
    // A move keeps the face; only a new look or a new size asks for another one.
    if ((flags & kDirtyLook) || b.sent.size() != before) UpdateFace(b);
    AccessibleButtons* a = AccessibleButtons::Existing();
    if (a != nullptr && (flags & kDirtyLook)) a->FaceChanged(b.id);
    if (flags & kDirtyVisible) {
      if (f.Visible() && !b.mapped) {
        if (!f.showInTaskbar) KeepOffTaskbar(b.id);
        SizeHints(b);
        Map(b);
        // The first button reaches the screen at once: what the loop's first turn
        // does (the font check, the tray, the accessibility bridge) waits behind it.
        if (!anyMapped_) xcb_flush(c_);
        anyMapped_ = true;
        b.mapped = true;
        if (a != nullptr) a->ShownChanged(b.id, true);
      } else if (!f.Visible() && b.mapped) {
        xcb_unmap_window(c_, b.id);
        // Withdrawn, as ICCCM asks: the window manager learns it from the
        // synthetic unmap on the root window.
        xcb_unmap_notify_event_t e{};
        e.response_type = XCB_UNMAP_NOTIFY;
        e.event = screen_->root;
        e.window = b.id;
        xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
        b.mapped = false;
        b.mapUnanswered = false;
        if (a != nullptr) a->ShownChanged(b.id, false);
      }
    }
  }

  void Raise(XButton& b, bool activate) {
    if (!b.made) return;
    uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, b.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (activate && takeFocus_) {
      TakeFocus(b, lastTime_);
      return;
    }
    if (!activate || activeWindow_ == 0) return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = b.id;
    e.type = activeWindow_;
    e.data.data32[0] = 1;  // from an application
    e.data.data32[1] = lastTime_;
    xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
  }

  // Before anything else reaches the screen (a box at the end), the windows
  // left for the connection's close go, so none stands behind it.
  void DestroyLeftStanding() {
    if (leftStanding_.empty()) return;
    for (xcb_window_t w : leftStanding_) xcb_destroy_window(c_, w);
    leftStanding_.clear();
    xcb_flush(c_);
  }

  bool TakeShiftLatch() {
    bool latched = shiftLatched_;
    shiftLatched_ = false;
    return latched;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    switch (kind) {
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE:
      case XCB_MOTION_NOTIFY:
      case XCB_KEY_PRESS: {
        const auto& ev = *reinterpret_cast<const xcb_button_press_event_t*>(e);
        lastTime_ = ev.time;
        XButton* b = Find(ev.event);
        if (b == nullptr) return false;
        Input(*b, kind, ev);
        return true;
      }
      case XCB_CLIENT_MESSAGE: {
        auto* ev = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (ev->type != protocols_ || ev->data.data32[0] != deleteWindow_) return false;
        XButton* b = Find(ev->window);
        if (b == nullptr) return false;
        if (!Blocked(*b)) input::CloseRequest(b->GetForm());
        return true;
      }
      case XCB_FOCUS_IN:
      case XCB_FOCUS_OUT: {
        // A grab (an open menu) takes the keyboard for a while; the focus stays.
        auto* ev = reinterpret_cast<xcb_focus_in_event_t*>(e);
        if (ev->detail == XCB_NOTIFY_DETAIL_POINTER || ev->detail == XCB_NOTIFY_DETAIL_INFERIOR) return false;
        if (kind == XCB_FOCUS_IN && Find(ev->event) != nullptr) {
          const bool moved = focused_ != ev->event;
          focused_ = ev->event;
          if (AccessibleButtons* a = AccessibleButtons::ForEvent(); a != nullptr && moved) a->FocusIn(focused_);
        } else if (kind == XCB_FOCUS_OUT && ev->mode != XCB_NOTIFY_MODE_GRAB && ev->event == focused_)
          focused_ = 0;
        return false;
      }
      case XCB_CONFIGURE_NOTIFY: {
        auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(e);
        XButton* b = Find(ev->window);
        if (b == nullptr) return false;
        b->size = QSize(ev->width, ev->height);
        // The window manager tells where it put the window in root
        // coordinates with a synthetic notify; a real one is the server's
        // word, in root coordinates too unless a frame holds the window
        // (window managers that do not reparent, and no window manager,
        // send only those).
        if ((e->response_type & 0x80) == 0) {
          if (!b->reparented) Placed(*b, QPoint(ev->x, ev->y), b->reportedByServer);
          return false;
        }
        Placed(*b, QPoint(ev->x, ev->y), b->reported);
        return true;
      }
      case XCB_MAP_NOTIFY: MapAnswered(reinterpret_cast<xcb_map_notify_event_t*>(e)->window); return false;
      case XCB_REPARENT_NOTIFY: {
        auto* ev = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
        if (XButton* b = Find(ev->window)) b->reparented = ev->parent != screen_->root;
        MapAnswered(ev->window);
        return false;
      }
      case XCB_MAPPING_NOTIFY: LoadKeymap(); return false;
      case XCB_PROPERTY_NOTIFY: {
        auto* ev = reinterpret_cast<xcb_property_notify_event_t*>(e);
        lastTime_ = ev->time;
        if (takeFocus_ && ev->window == screen_->root && ev->atom == activeWindow_ &&
            ev->state == XCB_PROPERTY_NEW_VALUE)
          FollowActivation(ev->time);
        return false;
      }
      default: return false;
    }
  }

  // What the accessible push buttons read.
  std::vector<xcb_window_t> Windows() const override {
    std::vector<xcb_window_t> ids;
    ids.reserve(windows_.size());
    for (const auto& [id, b] : windows_) ids.push_back(id);
    // The server's ids grow as windows are made.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  bool Exists(xcb_window_t w) const override { return windows_.count(w) != 0; }
  QString FaceText(xcb_window_t w) const override { return qt::FaceText(windows_.at(w)->GetForm()); }
  QRect Bounds(xcb_window_t w) const override { return windows_.at(w)->sent; }
  bool Shown(xcb_window_t w) const override { return windows_.at(w)->mapped; }
  xcb_window_t Focused() const override { return focused_; }
  void Press(xcb_window_t w) override {
    QMetaObject::invokeMethod(
        &context_,
        [this, w] {
          XButton* b = Find(w);
          if (b != nullptr && !Blocked(*b) && !b->GetForm().Destroying()) input::KeyDown(b->GetForm(), VK_SPACE, 0);
        },
        Qt::QueuedConnection);
  }
  void Activate(xcb_window_t w) override {
    if (XButton* b = Find(w)) Raise(*b, true);
  }

 private:
  XButton* Find(xcb_window_t w) {
    auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : it->second;
  }

  // Where the window manager put a window. The place the program sent last
  // is no news, nor one of a few moves ago whose report lags behind. Reports
  // come in the order of the moves, so only a move after the newest one
  // reported can lag: the place of an older one is where the window manager
  // held the window (icewm keeps it at the work area's edge), and like any
  // other place of its own the form follows it.
  void Placed(XButton& b, QPoint at, uint32_t& reported) {
    if (at == b.sent.topLeft()) {
      reported = b.moves;
      return;
    }
    for (const XButton::Move& m : b.recent)
      if (m.at == at && m.number > reported) {
        reported = m.number;
        return;
      }
    b.sent.moveTopLeft(at);
    // The other source's report of this place may still be on its way.
    reported = b.moves;
    const QPoint o = DeviceSpace::Origin();
    input::WindowMoved(b.GetForm(), {at.x() - o.x(), at.y() - o.y()});
  }

  // A press, release, motion or key press on a button window.
  void Input(XButton& b, uint8_t kind, const xcb_button_press_event_t& ev) {
    const QPoint o = DeviceSpace::Origin();
    const Point at{ev.root_x - o.x(), ev.root_y - o.y()};
    if (kind == XCB_KEY_PRESS) {
      uint16_t vk = VirtualKeyFromSym(KeySym(ev.detail));
      // Shift counts as held since the last query even while input is shut out.
      if (vk == VK_SHIFT) shiftLatched_ = true;
      if (vk != 0 && !Blocked(b)) input::KeyDown(b.GetForm(), vk, ShiftFromX(ev.state & ~0x1F00));
      return;
    }
    if (kind == XCB_MOTION_NOTIFY) {
      if (!Blocked(b)) input::MouseMove(b.GetForm(), ShiftFromX(ev.state), at);
      return;
    }
    MouseButton button;
    uint16_t mask;
    switch (ev.detail) {
      case 1: button = MouseButton::Left, mask = XCB_BUTTON_MASK_1; break;
      case 2: button = MouseButton::Middle, mask = XCB_BUTTON_MASK_2; break;
      case 3: button = MouseButton::Right, mask = XCB_BUTTON_MASK_3; break;
      default: return;  // wheel steps
    }
    if (Blocked(b)) {
      if (kind == XCB_BUTTON_PRESS) BringBackModal();
      return;
    }
    // A press gives the window the keyboard whatever modifiers are held, as the
    // platform the program was made for does: an unmanaged window takes it
    // itself; a managed one is activated, since window managers bind their
    // focus to an unmodified press, and a Shift+press left the keyboard where
    // it was, so the next Esc opened the menu of another button.
    if (kind == XCB_BUTTON_PRESS) {
      if (takeFocus_) {
        TakeFocus(b, ev.time);
      } else if (b.id != focused_) {
        Raise(b, true);
      }
    }
    // The state is the one before the event: add or take away the button.
    bool down = kind == XCB_BUTTON_PRESS;
    uint16_t state = down ? uint16_t(ev.state | mask) : uint16_t(ev.state & ~mask);
    if (down)
      input::MouseDown(b.GetForm(), button, ShiftFromX(state), at);
    else if (b.size == b.sent.size())
      input::MouseUp(b.GetForm(), button, ShiftFromX(state), at);
    else
      input::MouseUp(b.GetForm(), button, ShiftFromX(state), at, Size{b.size.width(), b.size.height()});
  }

  // The keyboard to an unmanaged window, stamped with the input that asked
  // for it: no window manager reads an activation request of one.
  void TakeFocus(XButton& b, uint32_t time) {
    if (!b.mapped) return;
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, b.id, time);
    xcb_flush(c_);
  }

  // A window manager stamps its focus requests with the newest time it has
  // seen. i3 sees none of the presses and keys on the unmanaged buttons, so
  // once one of them took the keyboard, stamped with such a press, i3's
  // request for the next window it maps (a dialog, a box) is older than that
  // and the server ignores it: i3 names the window active while the keyboard
  // stays on the button. A window of the program's named active is given the
  // keyboard again with the time of that naming; a request i3 did honour is
  // repeated harmlessly, and a later change of i3's is newer and stands.
  void FollowActivation(uint32_t time) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, screen_->root, activeWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t active = 0;
    if (r != nullptr && r->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(r) == 4)
      std::memcpy(&active, xcb_get_property_value(r), 4);
    std::free(r);
    if (active == 0) return;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const bool ours = std::any_of(windows.begin(), windows.end(), [active](const QWindow* w) {
      return w->handle() != nullptr && w->isVisible() && w->winId() == active;
    });
    if (!ours) return;
    // The window may have gone unviewable since: the error is dropped.
    xcb_discard_reply(c_, xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_POINTER_ROOT, active, time).sequence);
    xcb_flush(c_);
  }

  // What a modal dialog or message box shuts out, as Qt does for its windows.
  bool Blocked(const XButton& b) const {
    const Form* modal = App().ModalForm();
    return QGuiApplication::modalWindow() != nullptr || (modal != nullptr && modal != &b.GetForm());
  }

  void SetName(XButton& b) {
    const std::string& name = b.GetForm().Caption();
    // Every press changes the look, seldom the caption.
    if (b.name == name) return;
    b.name = name;
    auto n = static_cast<uint32_t>(name.size());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, XCB_ATOM_WM_NAME, utf8_, 8, n, name.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, netName_, utf8_, 8, n, name.data());
  }

  // The name the window manager gives its check window; empty without one.
  std::string WindowManagerName() {
    auto property = [this](xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
      xcb_get_property_reply_t* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, name, type, 0, 64), nullptr);
      std::string value;
      if (r != nullptr && r->type == type)
        value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<size_t>(xcb_get_property_value_length(r)));
      std::free(r);
      return value;
    };
    if (wmCheck_ == 0 || netName_ == 0) return {};
    std::string check = property(screen_->root, wmCheck_, XCB_ATOM_WINDOW);
    if (check.size() != 4) return {};
    xcb_window_t w;
    std::memcpy(&w, check.data(), 4);
    return property(w, netName_, utf8_);
  }

  // The structure notifies are selected only once the first map is done.
  // A map the server carries out at once sends a MapNotify, and in a press
  // of thousands against a server that slows with every window, each came
  // alone and woke both of Qt's threads; every later move, reparenting and
  // map is still reported. The grab keeps a window manager from acting on a
  // redirected map before the selection.
  void Map(XButton& b) {
    if (b.watched) {
      xcb_map_window(c_, b.id);
    } else {
      b.watched = true;
      const uint32_t events = kInputEvents | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      xcb_grab_server(c_);
      xcb_map_window(c_, b.id);
      xcb_change_window_attributes(c_, b.id, XCB_CW_EVENT_MASK, &events);
      xcb_ungrab_server(c_);
    }
    // No window manager answers the map of an override-redirect window.
    if (!placeOurselves_) AwaitMap(b);
  }

  // Whether a client, the window manager, redirects the root's children's maps.
  bool MapsRedirected() {
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, screen_->root), nullptr);
    const bool redirected = r == nullptr || (r->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    std::free(r);
    return redirected;
  }

  // A window manager that has just started can leave a map request unanswered
  // until some later event reaches it: openbox reads the requests that come
  // while it starts into a queue of its own and then waits on the connection
  // alone, so a button mapped in that moment stays unmapped until something
  // else happens on the screen, perhaps never. While maps go unanswered and
  // nothing else was answered meanwhile, the oldest is sent again, at growing
  // intervals: the repeated request wakes the window manager, which then
  // answers both, and a request it has already answered changes nothing.
  void AwaitMap(XButton& b) {
    if (!b.mapUnanswered) unanswered_.push_back(b.id);
    b.mapUnanswered = true;
    if (!nudge_.isActive()) {
      nudges_ = 0;
      answeredSinceNudge_ = false;
      nudge_.start(kFirstNudgeMs);
    }
  }

  void MapAnswered(xcb_window_t w) {
    XButton* b = Find(w);
    if (b == nullptr || !b->mapUnanswered) return;
    b->mapUnanswered = false;
    answeredSinceNudge_ = true;
  }

  void Nudge() {
    while (!unanswered_.empty()) {
      XButton* b = Find(unanswered_.front());
      if (b != nullptr && b->mapUnanswered) break;
      unanswered_.pop_front();
    }
    if (unanswered_.empty()) return;
    if (!MapsRedirected()) {
      // The server mapped them itself, unasked to report it.
      for (xcb_window_t w : unanswered_)
        if (XButton* b = Find(w)) b->mapUnanswered = false;
      unanswered_.clear();
      return;
    }
    if (answeredSinceNudge_) {
      // The window manager is answering, only slowly: wait for it.
      answeredSinceNudge_ = false;
      nudges_ = 0;
    } else {
      if (++nudges_ > kMaxNudges) return;
      xcb_map_window(c_, unanswered_.front());
      xcb_flush(c_);
    }
    nudge_.start(std::min(kFirstNudgeMs << std::min(nudges_, 8), kLongestNudgeMs));
  }

  // Set on the withdrawn window before each map.
  void KeepOffTaskbar(xcb_window_t w) {
    if (netWmState_ == 0) return;
    xcb_atom_t atoms[2] = {skipTaskbar_, skipPager_};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, netWmState_, XCB_ATOM_ATOM, 32, 2, atoms);
  }

  // Placement the user asked for: the window manager keeps the position.
  void SizeHints(XButton& b) {
    uint32_t hints[18] = {1 | 2 | 4 | 8};
    hints[1] = static_cast<uint32_t>(b.sent.x());
    hints[2] = static_cast<uint32_t>(b.sent.y());
    hints[3] = static_cast<uint32_t>(b.sent.width());
    hints[4] = static_cast<uint32_t>(b.sent.height());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, b.id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
  }

  void Configure(XButton& b, QRect r) {
    uint16_t mask = 0;
    uint32_t v[4];
    int n = 0;
    if (r.x() != b.sent.x()) mask |= XCB_CONFIG_WINDOW_X, v[n++] = static_cast<uint32_t>(r.x());
    if (r.y() != b.sent.y()) mask |= XCB_CONFIG_WINDOW_Y, v[n++] = static_cast<uint32_t>(r.y());
    if (r.width() != b.sent.width()) mask |= XCB_CONFIG_WINDOW_WIDTH, v[n++] = static_cast<uint32_t>(r.width());
    if (r.height() != b.sent.height()) mask |= XCB_CONFIG_WINDOW_HEIGHT, v[n++] = static_cast<uint32_t>(r.height());
    if (mask == 0) return;
    xcb_configure_window(c_, b.id, mask, v);
    // Until the server tells otherwise.
    if (r.size() != b.sent.size()) b.size = r.size();
    if (r.topLeft() != b.sent.topLeft()) {
      b.recent[b.nextRecent] = {b.sent.topLeft(), b.moves++};
      b.nextRecent = (b.nextRecent + 1) % b.recent.size();
    }
    b.sent = r;
  }

  void UpdateFace(XButton& b) {
    QSize size = b.sent.size();
    int ppi = App().Platform().PixelsPerInch();
    std::string key = FaceKey(b.GetForm(), look_, size, ppi);
    if (b.face != nullptr && key == *b.faceKey) return;
    auto [it, made] = faces_.try_emplace(std::move(key));
    Face& face = it->second;
    if (made) Render(face, b.GetForm(), size, ppi);
    ++face.users;
    Release(b.face);
    b.face = &face;
    b.faceKey = &it->first;
    xcb_change_window_attributes(c_, b.id, XCB_CW_BACK_PIXMAP, &face.pixmap);
    if (b.mapped) xcb_clear_area(c_, 0, b.id, 0, 0, 0, 0);
  }

  // A window larger than the screen never shows more than a screen of its
  // face, so no more is drawn: the pixmap is the face's top-left corner, of
  // at most the screen's size, which the X server tiles over the rest.
  void Render(Face& face, Form& form, QSize full, int ppi) {
    QSize size =
        full.boundedTo(QSize(std::max<int>(1, screen_->width_in_pixels), std::max<int>(1, screen_->height_in_pixels)));
    QImage image(size, QImage::Format_RGB32);
    {
      QPainter p(&image);
      PaintFace(p, form, look_, full, ppi);
    }
    // Drawn in 8 bits a channel on every screen, so a deeper one shows the
    // same colours, each widened exactly.
    if (format_ != image.format()) image.convertTo(format_);
    face.pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_->root_depth, face.pixmap, screen_->root, static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()));
    // In strips that fit one request.
    size_t row = static_cast<size_t>(image.bytesPerLine());
    int rows = std::max<int>(1, static_cast<int>((maxRequestBytes_ - 64) / row));
    for (int y = 0; y < size.height(); y += rows) {
      int h = std::min(rows, size.height() - y);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, face.pixmap, gc_, static_cast<uint16_t>(size.width()),
                    static_cast<uint16_t>(h), 0, static_cast<int16_t>(y), 0, screen_->root_depth,
                    static_cast<uint32_t>(row * static_cast<size_t>(h)), image.constScanLine(y));
    }
  }

  void Release(Face* face) {
    if (face == nullptr || --face->users != 0) return;
    // Unused faces stay for a while: a press and its release switch between two.
    if (++unused_ < 64) return;
    unused_ = 0;
    for (auto it = faces_.begin(); it != faces_.end();) {
      if (it->second.users == 0) {
        xcb_free_pixmap(c_, it->second.pixmap);
        it = faces_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The program's icon as _NET_WM_ICON data: each image's width, height and
  // 0xAARRGGBB rows, which is how the library holds it. Made once it is known.
  const std::vector<uint32_t>& IconData() {
    if (!iconData_.empty() || !Application::Exists() || App().icon == nullptr) return iconData_;
    for (const IconImage& image : App().icon->images) {
      if (image.width <= 0 || image.height <= 0) continue;
      const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
      if (image.argb.size() < count) continue;
      iconData_.push_back(static_cast<uint32_t>(image.width));
      iconData_.push_back(static_cast<uint32_t>(image.height));
      iconData_.insert(iconData_.end(), image.argb.begin(), image.argb.begin() + static_cast<ptrdiff_t>(count));
    }
    return iconData_;
  }

  void LoadKeymap() {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    minKeycode_ = setup->min_keycode;
    auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* r =
        xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
    if (r == nullptr) return;
    perCode_ = r->keysyms_per_keycode;
    xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r));
    std::free(r);
  }

  // The key's unshifted symbol: a key names the same virtual key with or
  // without Shift, and VirtualKeyFromSym folds the letters' case.
  uint32_t KeySym(xcb_keycode_t code) const {
    size_t i = static_cast<size_t>(code - minKeycode_) * perCode_;
    return i < keysyms_.size() ? keysyms_[i] : 0;
  }

  Look& look_;
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  QImage::Format format_;  // the root visual's pixels
  xcb_gcontext_t gc_ = 0;
  xcb_atom_t protocols_ = 0, deleteWindow_ = 0, motif_ = 0, pid_ = 0, netName_ = 0, utf8_ = 0, activeWindow_ = 0;
  size_t maxRequestBytes_ = size_t{256} * 1024;
  std::optional<WritePacing> pacing_;
  std::unordered_map<xcb_window_t, XButton*> windows_;
  // Work posted by a tool goes with the layer.
  QObject context_;
  std::unordered_map<std::string, Face> faces_;
  uint32_t unused_ = 0;
  std::vector<uint32_t> keysyms_;
  int minKeycode_ = 8;
  size_t perCode_ = 1;
  uint32_t lastTime_ = XCB_CURRENT_TIME;
  xcb_window_t focused_ = 0;  // the button window holding the keyboard focus
  xcb_atom_t icon_ = 0, netWmState_ = 0, skipTaskbar_ = 0, skipPager_ = 0, wmCheck_ = 0;
  bool placeOurselves_ = false;  // override-redirect windows, placed by the program alone
  bool takeFocus_ = false;       // unmanaged windows given the keyboard by the program
  bool anyMapped_ = false;
  // Windows whose map the window manager has not answered, oldest first (some
  // may have been answered or be gone since).
  std::deque<xcb_window_t> unanswered_;
  QTimer nudge_;
  int nudges_ = 0;  // maps sent again since the last one answered
  bool answeredSinceNudge_ = false;
  static constexpr uint32_t kInputEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                           XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                           XCB_EVENT_MASK_FOCUS_CHANGE;
  static constexpr int kFirstNudgeMs = 100, kLongestNudgeMs = 2000, kMaxNudges = 12;
  std::vector<uint32_t> iconData_;
  std::string wmClass_;
  bool shiftLatched_ = false;
  std::vector<xcb_window_t> leftStanding_;  // windows of forms gone while the program ends
};

void XButton::Update(uint8_t flags) { layer.Update(*this, flags); }
void XButton::Raise(bool activate) { layer.Raise(*this, activate); }
void XButton::Destroy() { layer.Destroy(this); }

xcb_screen_t* ScreenOf(xcb_connection_t* c, int number) {
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < number && it.rem > 0; ++i) xcb_screen_next(&it);
  return it.rem > 0 ? it.data : nullptr;
}

std::unique_ptr<ButtonWindows> ButtonWindows::Open(xcb_connection_t* c, xcb_screen_t* screen, Look& look,
                                                   const ProgramIdentity& id) {
  if (c == nullptr || screen == nullptr) return nullptr;
  const QImage::Format format = Layer::PixelFormat(c, screen);
  if (format == QImage::Format_Invalid) return nullptr;
  return std::unique_ptr<ButtonWindows>(new ButtonWindows(std::make_unique<Layer>(c, screen, format, look, id)));
}

ButtonWindows::ButtonWindows(std::unique_ptr<Layer> layer) : layer_(std::move(layer)) {}
ButtonWindows::~ButtonWindows() = default;

NativeWindow* ButtonWindows::Create(Form& f) { return layer_->Create(f); }

bool ButtonWindows::TakeShiftLatch() { return layer_->TakeShiftLatch(); }
void ButtonWindows::DestroyLeftStanding() { layer_->DestroyLeftStanding(); }

}  // namespace platform::qt
