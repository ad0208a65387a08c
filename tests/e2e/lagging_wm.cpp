// A window manager for the end-to-end tests that does not reparent and whose
// own reports of the moves it made come late: it grants every configure
// request at once, so the server's real ConfigureNotify goes out then, and
// holds the synthetic ConfigureNotify it owes for each until its driver asks.
//
// stdout: "ready" once it holds the screen; "configured WINDOW X Y" after the
// server has applied a request; "reported WINDOW X Y" after the server has
// taken the synthetic report of the oldest held one; "none" when none is held;
// "refusing" when the next request is to be refused, and "refused WINDOW X Y"
// once it is: the window stays, and its report of that place is held too.
// stdin: one line "report" per report to send, "refuse" to refuse the next.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

struct Report {
  xcb_window_t window;
  xcb_get_geometry_reply_t geometry;
};

// A round trip: everything sent before has been applied by the server, and
// the events it caused are on their way to their clients.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// Grants the request, or refuses it and leaves the window where it is; either
// way the report of the window's place is held.
void Answer(xcb_connection_t* c, const xcb_configure_request_event_t& ev, std::deque<Report>& held, bool& refuse) {
  const bool refused = refuse;
  refuse = false;
  if (!refused) {
    uint32_t values[7];
    int n = 0;
    const uint16_t mask = ev.value_mask;
    if (mask & XCB_CONFIG_WINDOW_X) values[n++] = static_cast<uint32_t>(ev.x);
    if (mask & XCB_CONFIG_WINDOW_Y) values[n++] = static_cast<uint32_t>(ev.y);
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = ev.width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = ev.height;
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = ev.border_width;
    if (mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = ev.sibling;
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = ev.stack_mode;
    xcb_configure_window(c, ev.window, mask, values);
  }
  // The place the window has now (a child of the root), and a round trip.
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, ev.window), nullptr);
  if (g == nullptr) return;  // gone meanwhile
  held.push_back({ev.window, *g});
  std::printf("%s 0x%x %d %d\n", refused ? "refused" : "configured", ev.window, g->x, g->y);
  std::fflush(stdout);
  std::free(g);
}

void SendOldest(xcb_connection_t* c, std::deque<Report>& held) {
  if (held.empty()) {
    std::puts("none");
    std::fflush(stdout);
    return;
  }
  const Report r = held.front();
  held.pop_front();
  xcb_configure_notify_event_t e{};
  e.response_type = XCB_CONFIGURE_NOTIFY;
  e.event = r.window;
  e.window = r.window;
  e.x = r.geometry.x;
  e.y = r.geometry.y;
  e.width = r.geometry.width;
  e.height = r.geometry.height;
  xcb_send_event(c, 0, r.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&e));
  Sync(c);
  std::printf("reported 0x%x %d %d\n", r.window, r.geometry.x, r.geometry.y);
  std::fflush(stdout);
}

}  // namespace

int main() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fputs("lagging_wm: cannot open the display\n", stderr);
    return 2;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  if (xcb_generic_error_t* error =
          xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
    std::fputs("lagging_wm: another window manager holds the screen\n", stderr);
    std::free(error);
    return 2;
  }
  std::puts("ready");
  std::fflush(stdout);
  std::deque<Report> held;
  bool refuse = false;
  std::string line;
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      switch (e->response_type & 0x7F) {
        case XCB_MAP_REQUEST: xcb_map_window(c, reinterpret_cast<xcb_map_request_event_t*>(e)->window); break;
        case XCB_CONFIGURE_REQUEST:
          Answer(c, *reinterpret_cast<xcb_configure_request_event_t*>(e), held, refuse);
          break;
        default: break;
      }
      std::free(e);
    }
    xcb_flush(c);
    if (xcb_connection_has_error(c)) return 0;  // the display ended
    if (poll(fds, 2, -1) < 0) return 1;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) return 0;  // the driver is done
      line.append(buffer, static_cast<size_t>(got));
      for (size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
        if (line.compare(0, end, "report") == 0) SendOldest(c, held);
        if (line.compare(0, end, "refuse") == 0) {
          refuse = true;
          std::puts("refusing");
          std::fflush(stdout);
        }
      }
    }
  }
}
