// The least an X client can do to show the family, doing on the wire what the
// program does: plain xcb, one window per button with the program's event
// masks, properties and window manager hints, the face as a shared
// server-side background pixmap (the server repaints, no client drawing on
// expose), and the program's own places replayed.
//
//   xcb_baseline PROFILE PLACES [INCREMENT]
//
// PROFILE (bench/x11_bench.py writes it from the program's windows, read with
// bench/tools/xwire):
//   parent|clone prop NAME TYPE FORMAT HEX   a property as the program set it
//   face raised|lowered|clone WIDTH HEIGHT HEX  a face's pixels, 32-bit Z pixmap
// PLACES: "main X Y"; "spawn X Y ..." the places of new clones, taken in
// order; "shuffle X Y ..." the places of the whole family, parent first, one
// line per shuffle. Without places left, the program's rule places a window.
//
// Input, as the benchmark driver sends it to the program too:
//   left press on any button      INCREMENT new clones
//   Space or Return               one new clone
//   Escape, then Down/Up, Return  shuffle / close everything and exit
//   WM_DELETE_WINDOW on a clone   destroys that clone
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c;
xcb_screen_t* screen;
xcb_gcontext_t gc;
int increment = 1;
uint64_t rng;
xcb_atom_t aProtocols, aDelete;
size_t maxRequestBytes;

struct Prop {
  std::string name, type;
  uint8_t format = 8;
  std::vector<uint8_t> data;
  xcb_atom_t atom = 0, typeAtom = 0;
};

struct Face {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  xcb_pixmap_t pixmap = 0;
};

struct Kind {
  std::vector<Prop> atCreate;  // in the program's order
  std::vector<Prop> atMap;     // _NET_WM_STATE, WM_NORMAL_HINTS: set before each map
};

Kind parentKind, cloneKind;
std::map<std::string, Face> faces;
std::deque<std::pair<int, int>> spawnPlaces;
std::deque<std::vector<std::pair<int, int>>> shufflePlaces;
int width = 50, height = 25;

std::vector<uint8_t> Unhex(const std::string& s) {
  std::vector<uint8_t> out(s.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoul(s.substr(2 * i, 2), nullptr, 16));
  return out;
}

// Properties the program sets when it creates a window, in its order; the rest follow.
const char* const kCreateOrder[] = {"WM_NAME",     "_NET_WM_NAME", "WM_CLASS",        "WM_PROTOCOLS",
                                    "_NET_WM_PID", "WM_HINTS",     "_MOTIF_WM_HINTS", "_NET_WM_ICON"};

void SortKind(Kind& k) {
  std::vector<Prop> all = std::move(k.atCreate), rest;
  k.atCreate.clear();
  for (const char* name : kCreateOrder)
    for (Prop& p : all)
      if (p.name == name) k.atCreate.push_back(p);
  for (const char* name : {"_NET_WM_STATE", "WM_NORMAL_HINTS"})
    for (Prop& p : all)
      if (p.name == name) k.atMap.push_back(p);
  for (Prop& p : all) {
    bool known = p.name == "_NET_WM_STATE" || p.name == "WM_NORMAL_HINTS";
    for (const char* name : kCreateOrder) known |= p.name == name;
    if (!known) k.atCreate.push_back(p);
  }
}

bool LoadProfile(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string who, what;
    f >> who >> what;
    if (who == "face") {
      Face& face = faces[what];
      std::string hex;
      f >> face.width >> face.height >> hex;
      face.pixels = Unhex(hex);
    } else if (what == "prop") {
      Prop p;
      int format;
      std::string hex;
      f >> p.name >> p.type >> format >> hex;
      p.format = static_cast<uint8_t>(format);
      p.data = Unhex(hex);
      (who == "parent" ? parentKind : cloneKind).atCreate.push_back(std::move(p));
    }
  }
  SortKind(parentKind);
  SortKind(cloneKind);
  if (faces.count("raised")) {
    width = faces["raised"].width;
    height = faces["raised"].height;
  }
  return faces.count("raised") && faces.count("lowered") && faces.count("clone");
}

std::pair<int, int> mainPlace{-1, -1};

void LoadPlaces(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string what;
    f >> what;
    std::vector<std::pair<int, int>> points;
    int x, y;
    while (f >> x >> y) points.emplace_back(x, y);
    if (what == "main" && !points.empty())
      mainPlace = points[0];
    else if (what == "spawn")
      spawnPlaces.insert(spawnPlaces.end(), points.begin(), points.end());
    else if (what == "shuffle")
      shufflePlaces.push_back(std::move(points));
  }
}

void InternAll() {
  std::vector<Prop*> all;
  for (Kind* k : {&parentKind, &cloneKind})
    for (auto* list : {&k->atCreate, &k->atMap})
      for (Prop& p : *list) all.push_back(&p);
  std::vector<xcb_intern_atom_cookie_t> names, types;
  for (Prop* p : all) {
    names.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(p->name.size()), p->name.c_str()));
    types.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(p->type.size()), p->type.c_str()));
  }
  auto protocols = xcb_intern_atom(c, 0, 12, "WM_PROTOCOLS"), del = xcb_intern_atom(c, 0, 16, "WM_DELETE_WINDOW");
  for (size_t i = 0; i < all.size(); ++i) {
    auto* r = xcb_intern_atom_reply(c, names[i], nullptr);
    all[i]->atom = r ? r->atom : 0;
    free(r);
    r = xcb_intern_atom_reply(c, types[i], nullptr);
    all[i]->typeAtom = r ? r->atom : 0;
    free(r);
  }
  auto* r = xcb_intern_atom_reply(c, protocols, nullptr);
  aProtocols = r ? r->atom : 0;
  free(r);
  r = xcb_intern_atom_reply(c, del, nullptr);
  aDelete = r ? r->atom : 0;
  free(r);
}

xcb_pixmap_t PixmapOf(const char* name) {
  Face& face = faces[name];
  if (face.pixmap != 0) return face.pixmap;
  // Faces with the same pixels share one pixmap, as the program's do.
  for (auto& [other, f] : faces)
    if (f.pixmap != 0 && f.width == face.width && f.height == face.height && f.pixels == face.pixels)
      return face.pixmap = f.pixmap;
  face.pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, face.pixmap, screen->root, static_cast<uint16_t>(face.width),
                    static_cast<uint16_t>(face.height));
  size_t row = static_cast<size_t>(face.width) * 4;
  int rows = std::max<int>(1, static_cast<int>((maxRequestBytes - 64) / row));
  for (int y = 0; y < face.height; y += rows) {
    int h = std::min(rows, face.height - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, face.pixmap, gc, static_cast<uint16_t>(face.width),
                  static_cast<uint16_t>(h), 0, static_cast<int16_t>(y), 0, 24,
                  static_cast<uint32_t>(row * static_cast<size_t>(h)), face.pixels.data() + row * size_t(y));
  }
  return face.pixmap;
}

void SetProp(xcb_window_t w, const Prop& p) {
  uint32_t units = static_cast<uint32_t>(p.data.size() / (p.format / 8));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, p.atom, p.typeAtom, p.format, units, p.data.data());
}

xcb_window_t Make(const Kind& kind, const char* face, int x, int y) {
  xcb_window_t w = xcb_generate_id(c);
  uint32_t values[3] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST,
                        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values);
  for (const Prop& p : kind.atCreate) {
    if (p.name == "_NET_WM_PID") {
      Prop own = p;
      uint32_t pid = static_cast<uint32_t>(getpid());
      memcpy(own.data.data(), &pid, 4);
      SetProp(w, own);
    } else {
      SetProp(w, p);
    }
  }
  xcb_pixmap_t pixmap = PixmapOf(face);
  xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXMAP, &pixmap);
  for (const Prop& p : kind.atMap) {
    if (p.name == "WM_NORMAL_HINTS" && p.data.size() >= 20) {
      Prop own = p;
      uint32_t at[4] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                        static_cast<uint32_t>(height)};
      memcpy(own.data.data() + 4, at, sizeof at);
      SetProp(w, own);
    } else if (!p.data.empty()) {
      SetProp(w, p);
    }
  }
  xcb_map_window(c, w);
  return w;
}

int RandomBelow(int n) {
  if (n <= 0) return 0;
  rng = rng * 0x0000015A00004E35ull + 1;
  return static_cast<int>((rng >> 32) & 0x7FFFFFFF) % n;
}

// The program's own rule, for windows the places do not cover: the seed is
// the time of day (hundredths × seconds) plus the window's position.
std::pair<int, int> Place(int x, int y) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  uint32_t h = static_cast<uint32_t>(ts.tv_nsec / 10000000), sec = static_cast<uint32_t>(local.tm_sec);
  rng = h * sec + static_cast<uint32_t>(x) + static_cast<uint32_t>(y);
  int nx = RandomBelow(screen->width_in_pixels - width);
  return {nx, RandomBelow(screen->height_in_pixels - height)};
}

struct Clone {
  xcb_window_t id;
  int x, y;
};
std::vector<Clone> family;  // the parent first, then the clones in creation order

void Spawn() {
  std::pair<int, int> at;
  if (!spawnPlaces.empty()) {
    at = spawnPlaces.front();
    spawnPlaces.pop_front();
  } else {
    at = Place(family[0].x, family[0].y);
  }
  family.push_back({Make(cloneKind, "clone", at.first, at.second), at.first, at.second});
}

void Shuffle() {
  std::vector<std::pair<int, int>> places;
  if (!shufflePlaces.empty()) {
    places = std::move(shufflePlaces.front());
    shufflePlaces.pop_front();
  }
  for (size_t i = 0; i < family.size(); ++i) {
    Clone& w = family[i];
    std::pair<int, int> at = i < places.size() ? places[i] : Place(w.x, w.y);
    uint16_t mask = 0;
    uint32_t v[2];
    int n = 0;
    if (at.first != w.x) mask |= XCB_CONFIG_WINDOW_X, v[n++] = static_cast<uint32_t>(at.first);
    if (at.second != w.y) mask |= XCB_CONFIG_WINDOW_Y, v[n++] = static_cast<uint32_t>(at.second);
    w.x = at.first;
    w.y = at.second;
    if (mask != 0) xcb_configure_window(c, w.id, mask, v);
  }
}

[[noreturn]] void CloseAll() {
  for (size_t i = 1; i < family.size(); ++i) xcb_destroy_window(c, family[i].id);
  xcb_destroy_window(c, family[0].id);
  xcb_flush(c);
  xcb_disconnect(c);
  std::exit(0);
}

void ShowFace(xcb_window_t w, const char* face) {
  xcb_pixmap_t pixmap = PixmapOf(face);
  xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, w, 0, 0, 0, 0);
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
  if (argc < 3) {
    fprintf(stderr, "usage: xcb_baseline PROFILE PLACES [INCREMENT]\n");
    return 2;
  }
  if (!LoadProfile(argv[1])) {
    fprintf(stderr, "xcb_baseline: %s holds no faces\n", argv[1]);
    return 2;
  }
  LoadPlaces(argv[2]);
  if (argc >= 4) increment = atoi(argv[3]);
  int screenNumber;
  c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "xcb_baseline: no display\n");
    return 2;
  }
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  maxRequestBytes = static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4;
  InternAll();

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
  gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, screen->root, 0, nullptr);

  std::pair<int, int> at = mainPlace.first >= 0 ? mainPlace : Place(0, 0);
  family.push_back({Make(parentKind, "raised", at.first, at.second), at.first, at.second});
  xcb_flush(c);

  bool menu = false, pressed = false;
  int choice = 0;  // 1 shuffle, 2 close
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    switch (e->response_type & 0x7F) {
      case XCB_BUTTON_PRESS: {
        auto* ev = reinterpret_cast<xcb_button_press_event_t*>(e);
        // A press on any button of the family lowers that button and makes the clones.
        if (ev->detail == 1 && !(ev->state & XCB_MOD_MASK_SHIFT)) {
          pressed = true;
          ShowFace(ev->event, "lowered");
          for (int i = 0; i < increment; ++i) Spawn();
        }
        break;
      }
      case XCB_BUTTON_RELEASE: {
        auto* ev = reinterpret_cast<xcb_button_release_event_t*>(e);
        if (pressed) ShowFace(ev->event, ev->event == family[0].id ? "raised" : "clone");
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
