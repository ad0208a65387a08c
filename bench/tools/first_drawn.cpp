// Starts a program and prints how long it took, from the exec to the moment
// its first top-level window showed drawn pixels on the X server, in
// milliseconds (CLOCK_MONOTONIC).
//
//   first_drawn TIMEOUT_SECONDS PROGRAM [ARGS...]
//
// "Drawn" is read from the server, not from the client: every top-level
// window the new client makes (told apart from the window manager's and
// ours by its resource-id base) gets a DAMAGE object and a StructureNotify
// watch, and after each batch of DamageNotify or MapNotify events of it the
// window's pixels are read with GetImage. The first image holding three pixel values or more
// counts: a window freshly mapped with a plain background is one colour, or
// two where a shaped window leaves the root's colour showing; a button face
// (its bevel's light and shadow, its face and its text) or a pair of
// antialiased eyes is more. The time taken is when that image's reply arrived, so it is late by
// at most one round trip, the same for every program measured.
//
// Prints "ready" once it listens, then "drawn MS" (or "timeout", with
// "exited STATUS" when the program ended before drawing), then ends
// the program (SIGTERM, SIGKILL after a second) and waits for it. Links only
// libxcb: DAMAGE is spoken through xcbext.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

extern char** environ;

namespace {

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

xcb_extension_t g_damage = {"DAMAGE", 0};

// DAMAGE QueryVersion (minor opcode 0), which the extension requires first.
void DamageQueryVersion(xcb_connection_t* c) {
  struct {
    uint8_t major, minor;
    uint16_t length;
    uint32_t client_major, client_minor;
  } req = {0, 0, 3, 1, 1};
  iovec parts[2] = {{nullptr, 0}, {nullptr, 0}};
  parts[0].iov_base = &req;
  parts[0].iov_len = sizeof req;
  xcb_protocol_request_t pr = {1, &g_damage, 0, 1};
  unsigned seq = xcb_send_request(c, XCB_REQUEST_CHECKED, parts, &pr);
  xcb_generic_error_t* e = nullptr;
  void* reply = xcb_wait_for_reply(c, seq, &e);
  free(reply);
  free(e);
}

// DAMAGE Create (minor opcode 1), level RawRectangles: one event for every
// drawing, so no drawing can fall between an event and a Subtract.
void DamageCreate(xcb_connection_t* c, uint32_t id, xcb_window_t w) {
  struct {
    uint8_t major, minor;
    uint16_t length;
    uint32_t damage, drawable;
    uint8_t level, pad[3];
  } req = {0, 1, 4, id, w, 0, {0, 0, 0}};
  iovec parts[2] = {{&req, sizeof req}, {nullptr, 0}};
  xcb_protocol_request_t pr = {1, &g_damage, 1, 0};
  xcb_send_request(c, 0, parts, &pr);
}

// Whether the window's pixels hold three values or more; false while it is
// not viewable (GetImage fails).
bool ShowsDrawing(xcb_connection_t* c, xcb_window_t w) {
  auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  if (g == nullptr) return false;
  const uint16_t width = g->width, height = g->height;
  free(g);
  auto* img = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr);
  if (img == nullptr) return false;
  std::set<uint32_t> values;
  if (img->depth >= 24) {
    const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    const int n = xcb_get_image_data_length(img) / 4;
    for (int i = 0; i < n && values.size() < 3; ++i) values.insert(px[i] & 0xFFFFFF);
  }
  free(img);
  if (getenv("FIRST_DRAWN_DEBUG") != nullptr) fprintf(stderr, "  %ux%u %zu+ values\n", width, height, values.size());
  return values.size() >= 3;
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: first_drawn TIMEOUT PROGRAM [ARGS...]\n");
    return 2;
  }
  const double timeout_ms = atof(argv[1]) * 1e3;
  int screen_no;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_no);
  if (xcb_connection_has_error(c)) return 2;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  const uint32_t id_mask = setup->resource_id_mask;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &g_damage);
  if (ext == nullptr || !ext->present) {
    fprintf(stderr, "first_drawn: the X server has no DAMAGE\n");
    return 2;
  }
  DamageQueryVersion(c);
  const uint8_t damage_notify = ext->first_event;

  // Every client already there (the window manager) and we ourselves are
  // not the one measured.
  std::set<uint32_t> old_bases = {xcb_generate_id(c) & ~id_mask};
  if (auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr)) {
    const xcb_window_t* kids = xcb_query_tree_children(t);
    for (int i = 0; i < xcb_query_tree_children_length(t); ++i) old_bases.insert(kids[i] & ~id_mask);
    free(t);
  }
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  auto* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  free(sync);
  printf("ready\n");
  fflush(stdout);

  const double t0 = NowMs();
  pid_t pid;
  if (posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    perror("first_drawn: spawn");
    return 2;
  }

  uint32_t client_base = 0;
  bool have_client = false;
  // The client's top-level windows, each with a damage object.
  std::set<xcb_window_t> watched;
  const int fd = xcb_get_file_descriptor(c);
  while (true) {
    const double left = t0 + timeout_ms - NowMs();
    if (left <= 0) break;
    // Every event queued is taken before a window is read, so a burst of
    // drawing costs one GetImage.
    std::set<xcb_window_t> check;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const uint8_t type = e->response_type & 0x7F;
      if (type == XCB_CREATE_NOTIFY) {
        auto* cn = reinterpret_cast<xcb_create_notify_event_t*>(e);
        const uint32_t base = cn->window & ~id_mask;
        if (cn->parent == screen->root && old_bases.count(base) == 0 && (!have_client || base == client_base)) {
          have_client = true;
          client_base = base;
          uint32_t m = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
          xcb_change_window_attributes(c, cn->window, XCB_CW_EVENT_MASK, &m);
          DamageCreate(c, xcb_generate_id(c), cn->window);
          watched.insert(cn->window);
          // It may have been mapped and drawn before the watch was set.
          check.insert(cn->window);
        }
      } else if (type == XCB_MAP_NOTIFY) {
        auto* mn = reinterpret_cast<xcb_map_notify_event_t*>(e);
        if (watched.count(mn->window) != 0) check.insert(mn->window);
      } else if (type == damage_notify) {
        // The drawable follows the level byte and the sequence number.
        xcb_window_t drawable;
        memcpy(&drawable, reinterpret_cast<const uint8_t*>(e) + 4, 4);
        if (watched.count(drawable) != 0) check.insert(drawable);
      }
      free(e);
    }
    if (xcb_connection_has_error(c)) break;
    for (xcb_window_t w : check) {
      if (getenv("FIRST_DRAWN_DEBUG") != nullptr) fprintf(stderr, "%.3f check 0x%x\n", NowMs() - t0, w);
      if (ShowsDrawing(c, w)) {
        printf("drawn %.3f\n", NowMs() - t0);
        fflush(stdout);
        End(pid);
        return 0;
      }
    }
    if (!check.empty()) continue;  // the reads may have queued more events
    xcb_flush(c);
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, int(left) + 1);
  }
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) {
    printf("timeout exited %d\n", status);
    fflush(stdout);
    return 1;
  }
  printf("timeout\n");
  fflush(stdout);
  End(pid);
  return 1;
}
