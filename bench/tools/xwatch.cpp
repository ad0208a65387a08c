// Tells from the X server when an action on the desktop has finished. It
// listens on the root window, prints "ready" once it does (so a driver starts
// the action after that), then waits for the action's end and prints the
// CLOCK_MONOTONIC times it saw, in seconds:
//
//   xwatch listed N TIMEOUT     _NET_CLIENT_LIST holds N windows or more       T
//   xwatch mapped N TIMEOUT     N new frames mapped, then a round trip;        T_MAPPED T_DRAWN
//                               drawn: DAMAGE reported pixels on each of them after its map, then a round trip
//   xwatch moved N TIMEOUT      N frames that stood before got a ConfigureNotify, then a round trip   T
//   xwatch destroyed N TIMEOUT  N frames that stood before were destroyed, then a round trip        T
//   xwatch shown TIMEOUT        the first new frame is mapped (round trip), and its client            T_MAPPED T_DRAWN
//                               window's pixels, read back after each DAMAGE report, hold more than
//                               one colour: a window's own drawing, not only its background
//
// A frame is what the window manager reparents a client window into; with a
// reparenting window manager every client window has one, and menus and
// other override-redirect windows have none. With XWATCH_BARE=1 (a server
// without a window manager) every client window the root maps that is not
// override-redirect is its own frame. On timeout it prints "timeout K".
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

xcb_connection_t* c;
xcb_screen_t* screen;

void RoundTrip() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

xcb_atom_t Atom(const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  free(r);
  return a;
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Meets(int ox, int oy, int ow, int oh) const { return x < ox + ow && ox < x + w && y < oy + oh && oy < y + h; }
};

// The root's children that hold a child of their own: the frames standing now.
std::unordered_set<xcb_window_t> StandingFrames() {
  std::unordered_set<xcb_window_t> frames;
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
  if (tree == nullptr) return frames;
  xcb_window_t* kids = xcb_query_tree_children(tree);
  int n = xcb_query_tree_children_length(tree);
  std::vector<xcb_query_tree_cookie_t> cookies(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) cookies[size_t(i)] = xcb_query_tree(c, kids[i]);
  for (int i = 0; i < n; ++i) {
    auto* r = xcb_query_tree_reply(c, cookies[size_t(i)], nullptr);
    if (r != nullptr && r->children_len > 0) frames.insert(kids[i]);
    free(r);
  }
  free(tree);
  return frames;
}

// More than one pixel value in the window's contents as the server holds them.
bool HoldsDrawing(xcb_window_t w) {
  auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  if (g == nullptr) return false;
  auto* img =
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, g->width, g->height, ~0u), nullptr);
  free(g);
  if (img == nullptr) return false;
  const uint8_t* p = xcb_get_image_data(img);
  int len = xcb_get_image_data_length(img);
  bool two = false;
  for (int i = 4; i + 3 < len && !two; i += 4) two = (memcmp(p, p + i, 3) != 0);
  free(img);
  return two;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: xwatch listed|mapped|moved|destroyed N TIMEOUT | xwatch shown TIMEOUT\n");
    return 2;
  }
  const std::string mode = argv[1];
  const bool shown = mode == "shown";
  if (!shown && argc != 4) return 2;
  const long target = shown ? 1 : atol(argv[2]);
  const double deadline = Now() + atof(argv[shown ? 2 : 3]);
  int n;
  c = xcb_connect(nullptr, &n);
  if (xcb_connection_has_error(c)) return 2;
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t list = Atom("_NET_CLIENT_LIST");

  uint32_t mask = mode == "listed" ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);

  uint8_t damageEvent = 0;
  if (mode == "mapped" || shown) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (ext == nullptr || !ext->present) {
      fprintf(stderr, "xwatch: no DAMAGE extension\n");
      return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    // Damage to any window of the screen is damage to the root's pixels.
    xcb_damage_damage_t d = xcb_generate_id(c);
    xcb_damage_create(c, d, screen->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  }

  const char* bareSetting = getenv("XWATCH_BARE");
  const bool bare = bareSetting != nullptr && strcmp(bareSetting, "1") == 0;
  std::unordered_set<xcb_window_t> frames;  // standing before the action, or reparented into since
  if (mode == "moved" || mode == "destroyed") frames = StandingFrames();
  std::unordered_map<xcb_window_t, Rect> where;             // root children's geometry, as created and configured
  std::unordered_map<xcb_window_t, xcb_window_t> clientOf;  // frame -> client
  std::unordered_set<xcb_window_t> counted;
  std::unordered_map<xcb_window_t, Rect> undrawn;  // mapped frames DAMAGE has not shown drawn yet
  long drawnCount = 0;
  double mappedAt = 0;
  xcb_window_t shownClient = 0;
  bool recheck = false;  // shown: the client's pixels may have changed since the last read-back

  auto count = [&]() -> long {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, list, XCB_ATOM_WINDOW, 0, 0), nullptr);
    long k = r ? long(r->bytes_after / 4) : 0;
    free(r);
    return k;
  };

  RoundTrip();
  printf("ready %ld\n", mode == "listed" ? count() : long(frames.size()));
  fflush(stdout);
  if (mode == "listed") {
    long k = count();
    if (k >= target) {
      printf("%.6f %ld\n", Now(), k);
      return 0;
    }
  }

  pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
  long k = 0;
  for (;;) {
    bool listChanged = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const uint8_t kind = e->response_type & 0x7F;
      if (kind == XCB_PROPERTY_NOTIFY) {
        listChanged |= reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == list;
      } else if (kind == XCB_CREATE_NOTIFY) {
        auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
        where[ev->window] = {ev->x, ev->y, ev->width + 2 * ev->border_width, ev->height + 2 * ev->border_width};
      } else if (kind == XCB_REPARENT_NOTIFY) {
        auto* ev = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
        if (ev->parent != screen->root) {
          frames.insert(ev->parent);
          clientOf[ev->parent] = ev->window;
        }
      } else if (kind == XCB_CONFIGURE_NOTIFY) {
        auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(e);
        if (ev->event == screen->root) {
          where[ev->window] = {ev->x, ev->y, ev->width + 2 * ev->border_width, ev->height + 2 * ev->border_width};
          if (mode == "moved" && frames.count(ev->window) && counted.insert(ev->window).second) ++k;
        }
      } else if (kind == XCB_MAP_NOTIFY) {
        auto* ev = reinterpret_cast<xcb_map_notify_event_t*>(e);
        if (bare && ev->event == screen->root && !ev->override_redirect && frames.insert(ev->window).second)
          clientOf[ev->window] = ev->window;
        if ((mode == "mapped" || shown) && frames.count(ev->window) && counted.insert(ev->window).second) {
          ++k;
          undrawn[ev->window] = where[ev->window];
          if (shown && shownClient == 0) {
            shownClient = clientOf[ev->window];
            recheck = true;
          }
        }
      } else if (kind == XCB_DESTROY_NOTIFY) {
        auto* ev = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
        if (mode == "destroyed" && ev->event == screen->root && frames.count(ev->window) &&
            counted.insert(ev->window).second)
          ++k;
      } else if (damageEvent != 0 && e->response_type == damageEvent) {
        auto* ev = reinterpret_cast<xcb_damage_notify_event_t*>(e);
        const xcb_rectangle_t& a = ev->area;
        if (shown) {
          recheck |= shownClient != 0;
        } else {
          for (auto it = undrawn.begin(); it != undrawn.end();) {
            if (it->second.Meets(a.x, a.y, a.width, a.height)) {
              it = undrawn.erase(it);
              ++drawnCount;
            } else {
              ++it;
            }
          }
        }
      }
      free(e);
    }
    if (listChanged) {
      k = count();
      if (k >= target) {
        printf("%.6f %ld\n", Now(), k);
        return 0;
      }
      continue;  // the reply may have brought more events into the queue
    }
    if (mode != "listed" && k >= target && mappedAt == 0) {
      RoundTrip();
      mappedAt = Now();
      if (mode == "moved" || mode == "destroyed") {
        printf("%.6f %ld\n", mappedAt, k);
        return 0;
      }
      continue;
    }
    if (mappedAt != 0) {
      const bool check = recheck;
      recheck = false;
      if (shown ? (check && HoldsDrawing(shownClient)) : drawnCount >= target) {
        RoundTrip();
        printf("%.6f %.6f %ld\n", mappedAt, Now(), k);
        return 0;
      }
      if (check) continue;  // the read-back may have brought events
    }
    double left = deadline - Now();
    if (left <= 0) {
      printf("timeout %ld\n", k);
      return 1;
    }
    if (xcb_connection_has_error(c)) return 2;
    poll(&p, 1, int(left * 1000) + 1);
  }
}
