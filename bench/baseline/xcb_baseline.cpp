// The least an X client can do to show the family: plain xcb, one window per
// button, the same size and hints as the program's button windows, painted
// with the same bevel, frame line and text, placed by the program's rule and
// moved and destroyed the same way.
//
//   xcb_baseline WIDTH HEIGHT [INCREMENT]
//
// Input, as the benchmark driver sends it to the program too:
//   left press on any window        INCREMENT new windows ("Baseline Clone")
//   Space or Return                 one new window
//   Escape, then Down/Up, Return    shuffle / close everything and exit
//   WM_DELETE_WINDOW on a clone     destroys that clone
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

xcb_connection_t* c;
xcb_screen_t* screen;
xcb_gcontext_t gc;
xcb_font_t font;
int width = 50, height = 25, increment = 1;
int workW, workH;
uint64_t rng;
xcb_atom_t aProtocols, aDelete, aState, aSkipTaskbar, aSkipPager, aMotif;
bool pressed = false;

constexpr uint32_t kFace = 0xEFEFEF, kLight = 0xFFFFFF, kShadow = 0x767676, kFrame = 0x000000, kText = 0x000000;

xcb_atom_t Atom(const char* name) {
  auto r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  free(r);
  return a;
}

int RandomBelow(int n) {
  if (n <= 0) return 0;
  rng = rng * 0x0000015A00004E35ull + 1;
  return static_cast<int>((rng >> 32) & 0x7FFFFFFF) % n;
}

void Paint(xcb_window_t w, bool raised) {
  uint32_t v = kFace;
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &v);
  xcb_rectangle_t all = {0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
  xcb_poly_fill_rectangle(c, w, gc, 1, &all);
  v = kFrame;
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &v);
  xcb_rectangle_t frame = {0, 0, static_cast<uint16_t>(width - 1), static_cast<uint16_t>(height - 1)};
  xcb_poly_rectangle(c, w, gc, 1, &frame);
  // Two-pixel bevel inside the frame line.
  int l = 1, t = 1, r = width - 2, b = height - 2;
  for (int i = 0; i < 2; ++i, ++l, ++t, --r, --b) {
    uint32_t hi = raised ? kLight : kShadow, lo = raised ? kShadow : kLight;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &hi);
    xcb_point_t top[3] = {{int16_t(l), int16_t(b - 1)}, {int16_t(l), int16_t(t)}, {int16_t(r - 1), int16_t(t)}};
    xcb_poly_line(c, XCB_COORD_MODE_ORIGIN, w, gc, 3, top);
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &lo);
    xcb_point_t bottom[3] = {{int16_t(l), int16_t(b)}, {int16_t(r), int16_t(b)}, {int16_t(r), int16_t(t)}};
    xcb_poly_line(c, XCB_COORD_MODE_ORIGIN, w, gc, 3, bottom);
  }
  v = kText;
  xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &v);
  xcb_image_text_8(c, 2, w, gc, static_cast<int16_t>(width / 2 - 6), static_cast<int16_t>(height / 2 + 4), "OK");
}

xcb_window_t Make(const char* name, int x, int y) {
  xcb_window_t w = xcb_generate_id(c);
  uint32_t values[2] = {kFace, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                   XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_FOCUS_CHANGE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, strlen(name), name);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, aProtocols, XCB_ATOM_ATOM, 32, 1, &aDelete);
  // Motif hints: decorations flag set, no decorations.
  uint32_t motif[5] = {2, 0, 0, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, aMotif, aMotif, 32, 5, motif);
  xcb_atom_t states[2] = {aSkipTaskbar, aSkipPager};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, aState, XCB_ATOM_ATOM, 32, 2, states);
  // WM_NORMAL_HINTS: user-specified position and size.
  uint32_t hints[18] = {};
  hints[0] = 1 | 2;
  hints[1] = static_cast<uint32_t>(x);
  hints[2] = static_cast<uint32_t>(y);
  hints[3] = static_cast<uint32_t>(width);
  hints[4] = static_cast<uint32_t>(height);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  xcb_map_window(c, w);
  return w;
}

// The program's placement rule: the seed is the time of day (hundredths ×
// seconds) plus the window's position, so windows that stand on the same spot
// in the same hundredth of a second go to the same new spot.
void Place(int& x, int& y) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  uint32_t h = static_cast<uint32_t>(ts.tv_nsec / 10000000), sec = static_cast<uint32_t>(local.tm_sec);
  rng = h * sec + static_cast<uint32_t>(x) + static_cast<uint32_t>(y);
  x = RandomBelow(workW - width);
  y = RandomBelow(workH - height);
}

struct Clone {
  xcb_window_t id;
  int x, y;
};
std::vector<Clone> family;  // the parent first, then the clones in creation order

// New clones start where the program's stand before their first placement.
constexpr int kNewX = 430, kNewY = 632;

void Spawn() {
  int x = kNewX, y = kNewY;
  Place(x, y);
  family.push_back({Make("Baseline Clone", x, y), x, y});
}

void Move(Clone& w) {
  Place(w.x, w.y);
  uint32_t v[2] = {static_cast<uint32_t>(w.x), static_cast<uint32_t>(w.y)};
  xcb_configure_window(c, w.id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
}

void Shuffle() {
  for (Clone& w : family) Move(w);
}

[[noreturn]] void CloseAll() {
  for (size_t i = 1; i < family.size(); ++i) xcb_destroy_window(c, family[i].id);
  xcb_destroy_window(c, family[0].id);
  xcb_flush(c);
  xcb_disconnect(c);
  std::exit(0);
}

// Key codes of the few key symbols the driver sends.
std::vector<uint32_t> keysyms;
int minKeycode, perCode;
uint32_t KeysymOf(xcb_keycode_t code) {
  size_t i = static_cast<size_t>(code - minKeycode) * static_cast<size_t>(perCode);
  return i < keysyms.size() ? keysyms[i] : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3) {
    width = atoi(argv[1]);
    height = atoi(argv[2]);
  }
  if (argc >= 4) increment = atoi(argv[3]);
  int screenNumber;
  c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "xcb_baseline: no display\n");
    return 2;
  }
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  workW = screen->width_in_pixels;
  workH = screen->height_in_pixels;
  aProtocols = Atom("WM_PROTOCOLS");
  aDelete = Atom("WM_DELETE_WINDOW");
  aState = Atom("_NET_WM_STATE");
  aSkipTaskbar = Atom("_NET_WM_STATE_SKIP_TASKBAR");
  aSkipPager = Atom("_NET_WM_STATE_SKIP_PAGER");
  aMotif = Atom("_MOTIF_WM_HINTS");

  const xcb_setup_t* setup = xcb_get_setup(c);
  minKeycode = setup->min_keycode;
  auto km = xcb_get_keyboard_mapping_reply(
      c,
      xcb_get_keyboard_mapping(c, setup->min_keycode,
                               static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
      nullptr);
  if (km) {
    perCode = km->keysyms_per_keycode;
    xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(km);
    keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(km));
    free(km);
  }

  font = xcb_generate_id(c);
  xcb_open_font(c, font, 5, "fixed");
  gc = xcb_generate_id(c);
  uint32_t gcv[2] = {kText, font};
  xcb_create_gc(c, gc, screen->root, XCB_GC_FOREGROUND | XCB_GC_FONT, gcv);

  int x = 0, y = 0;
  Place(x, y);
  family.push_back({Make("Baseline Main", x, y), x, y});
  xcb_flush(c);

  bool menu = false;
  int choice = 0;  // 1 shuffle, 2 close
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    switch (e->response_type & 0x7F) {
      case XCB_EXPOSE: {
        auto* ev = reinterpret_cast<xcb_expose_event_t*>(e);
        if (ev->count == 0) Paint(ev->window, !pressed);
        break;
      }
      case XCB_BUTTON_PRESS: {
        auto* ev = reinterpret_cast<xcb_button_press_event_t*>(e);
        if (ev->detail == 1 && !(ev->state & XCB_MOD_MASK_SHIFT)) {
          pressed = true;
          Paint(ev->event, false);
          for (int i = 0; i < increment; ++i) Spawn();
        }
        break;
      }
      case XCB_BUTTON_RELEASE: {
        auto* ev = reinterpret_cast<xcb_button_release_event_t*>(e);
        if (pressed) Paint(ev->event, true);
        pressed = false;
        break;
      }
      case XCB_KEY_PRESS: {
        auto* ev = reinterpret_cast<xcb_key_press_event_t*>(e);
        uint32_t sym = KeysymOf(ev->detail);
        if (menu) {
          if (sym == 0xFF54)
            choice = 1;  // Down: the first item
          else if (sym == 0xFF52)
            choice = 2;  // Up: the last item
          else if (sym == 0xFF0D) {
            menu = false;
            if (choice == 1) Shuffle();
            if (choice == 2) CloseAll();
          } else if (sym == 0xFF1B)
            menu = false;
        } else if (sym == 0x20 || sym == 0xFF0D) {
          Spawn();
        } else if (sym == 0xFF1B) {
          menu = true;
          choice = 0;
        }
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        auto* ev = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (ev->type == aProtocols && ev->data.data32[0] == aDelete) {
          if (ev->window == family[0].id) CloseAll();
          for (size_t i = 1; i < family.size(); ++i) {
            if (family[i].id == ev->window) {
              xcb_destroy_window(c, ev->window);
              family.erase(family.begin() + static_cast<long>(i));
              break;
            }
          }
        }
        break;
      }
      default: break;
    }
    free(e);
    xcb_flush(c);
  }
  return 0;
}
