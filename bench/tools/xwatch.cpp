// Waits until the window manager's client list (_NET_CLIENT_LIST) holds at
// least N windows and prints the CLOCK_MONOTONIC time it saw that, in seconds. Prints "ready" once it listens, so a
// driver can start the action after that. Only the list's length is read, never its contents, so watching costs the X
// server next to nothing.
//
//   xwatch N TIMEOUT_SECONDS
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: xwatch N TIMEOUT\n");
    return 2;
  }
  long target = atol(argv[1]);
  double deadline = Now() + atof(argv[2]);
  int n;
  xcb_connection_t* c = xcb_connect(nullptr, &n);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const char* name = "_NET_CLIENT_LIST";
  auto* ar = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  xcb_atom_t list = ar->atom;
  free(ar);
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, &mask);
  auto count = [&]() -> long {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, s->root, list, XCB_ATOM_WINDOW, 0, 0), nullptr);
    long k = r ? long(r->bytes_after / 4) : 0;
    free(r);
    return k;
  };
  auto met = [&](long k) { return k >= target; };
  long k = count();
  printf("ready %ld\n", k);
  fflush(stdout);
  if (met(k)) {
    printf("%.6f %ld\n", Now(), k);
    return 0;
  }
  pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    bool changed = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == list)
        changed = true;
      free(e);
    }
    if (changed) {
      k = count();
      if (met(k)) {
        printf("%.6f %ld\n", Now(), k);
        return 0;
      }
      // The reply may have brought more events into xcb's queue: read
      // them before sleeping on the socket.
      continue;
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
