/* Reports when N new top-level windows of one size have been mapped and drawn into, as the X
 * server sees it: every window created from now on gets a DAMAGE object, and a window counts
 * once it is mapped, has the size asked for and its contents changed after the map.
 *
 *     xdrawn N WIDTH HEIGHT TIMEOUT_SECONDS
 *
 * Prints "ready" once it listens, then "MAPPED DRAWN": the CLOCK_MONOTONIC times at which the
 * Nth such window was mapped and the Nth was drawn ("timeout M D" with the counts reached
 * otherwise). Only windows created after "ready" count. */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

struct window {
  xcb_window_t id;
  int width, height, mapped, drawn;
};

static struct window *table;
static size_t capacity = 1 << 16;

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

/* Open addressing on the window id; a full table ends the run. */
static struct window *find(xcb_window_t id, int add) {
  for (size_t i = (id * 2654435761u) & (capacity - 1), n = 0; n < capacity; i = (i + 1) & (capacity - 1), n++) {
    if (table[i].id == id) return &table[i];
    if (table[i].id == 0) {
      if (!add) return NULL;
      table[i].id = id;
      return &table[i];
    }
  }
  fprintf(stderr, "xdrawn: too many windows\n");
  exit(2);
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: xdrawn N WIDTH HEIGHT TIMEOUT\n");
    return 2;
  }
  long target = atol(argv[1]);
  int width = atoi(argv[2]), height = atoi(argv[3]);
  double deadline = now() + atof(argv[4]);
  table = calloc(capacity, sizeof *table);
  xcb_connection_t *c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 2;
  const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
  if (!ext || !ext->present) return 2;
  free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
  xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, s->root, XCB_CW_EVENT_MASK, &mask);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL)); /* listening from here on */
  printf("ready\n");
  fflush(stdout);
  long mapped = 0, drawn = 0;
  double mappedAt = 0;
  struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    xcb_generic_event_t *e;
    while ((e = xcb_poll_for_event(c)) != NULL) {
      uint8_t type = e->response_type & 0x7F;
      if (type == XCB_CREATE_NOTIFY) {
        xcb_create_notify_event_t *ev = (xcb_create_notify_event_t *)e;
        struct window *w = find(ev->window, 1);
        w->width = ev->width;
        w->height = ev->height;
        uint32_t m = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, ev->window, XCB_CW_EVENT_MASK, &m);
        xcb_damage_create(c, xcb_generate_id(c), ev->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(c);
      } else if (type == XCB_CONFIGURE_NOTIFY) {
        xcb_configure_notify_event_t *ev = (xcb_configure_notify_event_t *)e;
        struct window *w = find(ev->window, 0);
        if (w) {
          w->width = ev->width;
          w->height = ev->height;
        }
      } else if (type == XCB_MAP_NOTIFY) {
        xcb_map_notify_event_t *ev = (xcb_map_notify_event_t *)e;
        struct window *w = find(ev->window, 0);
        if (w && !w->mapped && w->width == width && w->height == height) {
          w->mapped = 1;
          if (++mapped == target) mappedAt = now();
        }
      } else if (type == ext->first_event + XCB_DAMAGE_NOTIFY) {
        xcb_damage_notify_event_t *ev = (xcb_damage_notify_event_t *)e;
        struct window *w = find(ev->drawable, 0);
        if (w && w->mapped && !w->drawn) {
          w->drawn = 1;
          if (++drawn == target) {
            printf("%.6f %.6f\n", mappedAt, now());
            return 0;
          }
        }
      }
      free(e);
    }
    if (xcb_connection_has_error(c)) return 2;
    int left = (int)((deadline - now()) * 1000);
    if (left <= 0 || poll(&p, 1, left) == 0) {
      printf("timeout %ld %ld\n", mapped, drawn);
      return 1;
    }
  }
}
