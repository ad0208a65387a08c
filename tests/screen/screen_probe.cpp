// Prints the desktop's metrics twice, as JSON lines: as Qt gives them, with
// the work area from _NET_WORKAREA as the dialogs place themselves ("qt") and as ScreenMetrics reads them from its own
// connection
// ("ours"). With --follow X Y W H DPI it then sets _NET_WORKAREA and Xft.dpi
// itself and prints what ScreenMetrics gives before and after it has handled
// the events of those changes ("cached", "changed"); then, with --watch, once
// more after each RandR or root configure event ("moved"), until it is killed.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/posix.h"
#include "platform/qt_look/look.h"
#include "platform/xcb/screen.h"

namespace {

void Print(const char* what, ui::Point o, ui::Size s, ui::Rect w, int ppi, const std::string& extra = {}) {
  std::printf(
      "{\"source\": \"%s\", \"origin\": [%d, %d], \"size\": [%d, %d], \"work\": [%d, %d, %d, %d], "
      "\"ppi\": %d%s}\n",
      what, o.x, o.y, s.width, s.height, w.left, w.top, w.right, w.bottom, ppi, extra.c_str());
  // A watching probe is read line by line while it runs.
  std::fflush(stdout);
}

void Print(const char* what, platform::xcb::ScreenMetrics& m) {
  Print(what, m.Origin(), m.PrimarySize(), m.WorkArea(), m.PixelsPerInch());
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r != nullptr ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

// Handles events until a root PropertyNotify of atom has passed.
void HandleUntil(xcb_connection_t* c, platform::xcb::ScreenMetrics& m, xcb_atom_t atom) {
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    m.Handle(e);
    const bool done = (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                      reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == atom;
    std::free(e);
    if (done) return;
  }
}

// The root's _NET_WORKAREA within the screen, in the screen's coordinates.
ui::Rect QtWorkArea(const QScreen* sc) {
  const QRect screen = platform::qt::DeviceSpace::RootGeometry(sc);
  QRect g = screen;
  if (xcb_connection_t* c = xcb_connect(nullptr, nullptr); !xcb_connection_has_error(c)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, Atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4),
                                     nullptr);
    if (r != nullptr && r->format == 32 && xcb_get_property_value_length(r) >= 16) {
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
      const QRect inside = screen.intersected(QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])));
      if (!inside.isEmpty()) g = inside;
    }
    std::free(r);
    xcb_disconnect(c);
  }
  g.translate(-screen.topLeft());
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

}  // namespace

int main(int argc, char** argv) {
  platform::posix::System system;
  {
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const QScreen* sc = QGuiApplication::primaryScreen();
    const QPoint o = platform::qt::DeviceSpace::Origin();
    char extra[256];
    std::snprintf(
        extra, sizeof extra, ", \"name\": \"%s\", \"ratio\": %g, \"logical_dpi\": %g, \"logical_size\": [%d, %d]",
        sc ? sc->name().toUtf8().constData() : "", sc ? sc->devicePixelRatio() : 0.0,
        sc ? sc->logicalDotsPerInch() : 0.0, sc ? sc->geometry().width() : 0, sc ? sc->geometry().height() : 0);
    // The primary monitor in device pixels, and the resolution Qt draws text
    // at: its logical one times the device pixel ratio.
    const QRect primary = sc ? platform::qt::DeviceSpace::RootGeometry(sc) : QRect(0, 0, 640, 480);
    const int ppi = sc ? std::max(1, qRound(sc->logicalDotsPerInch() * sc->devicePixelRatio())) : 96;
    Print("qt", {o.x(), o.y()}, {primary.width(), primary.height()}, sc ? QtWorkArea(sc) : ui::Rect{0, 0, 640, 480},
          ppi, extra);
  }

  int number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (; number > 0 && it.rem > 0; --number) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;
  platform::xcb::ScreenMetrics metrics(c, screen, system);
  Print("ours", metrics);

  if (argc >= 7 && std::strcmp(argv[1], "--follow") == 0) {
    const uint32_t area[4] = {uint32_t(std::atoi(argv[2])), uint32_t(std::atoi(argv[3])), uint32_t(std::atoi(argv[4])),
                              uint32_t(std::atoi(argv[5]))};
    const std::string resources = std::string("Xft.dpi:\t") + argv[6] + "\n";
    const xcb_atom_t workArea = Atom(c, "_NET_WORKAREA");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, workArea, XCB_ATOM_CARDINAL, 32, 4, area);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                        uint32_t(resources.size()), resources.data());
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // The server holds the new values now; nothing has been handled yet.
    Print("cached", metrics);
    HandleUntil(c, metrics, workArea);
    HandleUntil(c, metrics, XCB_ATOM_RESOURCE_MANAGER);
    Print("changed", metrics);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    while (argc == 8 && std::strcmp(argv[7], "--watch") == 0 && randr != nullptr && randr->present) {
      xcb_generic_event_t* e = xcb_wait_for_event(c);
      if (e == nullptr) break;
      metrics.Handle(e);
      const uint8_t type = e->response_type & 0x7F;
      std::free(e);
      if (type == XCB_CONFIGURE_NOTIFY || type == randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
          type == randr->first_event + XCB_RANDR_NOTIFY)
        Print("moved", metrics);
    }
  }
  xcb_disconnect(c);
  return 0;
}
