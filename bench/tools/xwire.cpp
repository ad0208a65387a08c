// Reads from the X server what a client put on the wire, so that the baseline
// can do the same.
//
//   xwire places              every window _NET_CLIENT_LIST holds, in its order:
//                             "ID X Y WIDTH HEIGHT", X and Y in root coordinates
//   xwire profile WINDOW      the window's properties, one a line:
//                             "prop NAME TYPE FORMAT HEX" (TYPE an atom name),
//                             then its pixels: "image WIDTH HEIGHT HEX" (32-bit Z pixmap)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c;
xcb_screen_t* screen;

std::string NameOf(xcb_atom_t a) {
  if (a == 0) return "None";
  auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
  if (r == nullptr) return "?";
  std::string s(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r)));
  free(r);
  return s;
}

void Hex(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) printf("%02x", p[i]);
}

int Places() {
  const char* name = "_NET_CLIENT_LIST";
  auto* ar = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  auto* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, ar->atom, XCB_ATOM_WINDOW, 0, 1u << 24), nullptr);
  free(ar);
  if (r == nullptr) return 1;
  auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(r));
  size_t n = size_t(xcb_get_property_value_length(r)) / 4;
  std::vector<xcb_translate_coordinates_cookie_t> at(n);
  std::vector<xcb_get_geometry_cookie_t> size(n);
  for (size_t i = 0; i < n; ++i) {
    at[i] = xcb_translate_coordinates(c, ids[i], screen->root, 0, 0);
    size[i] = xcb_get_geometry(c, ids[i]);
  }
  for (size_t i = 0; i < n; ++i) {
    auto* t = xcb_translate_coordinates_reply(c, at[i], nullptr);
    auto* g = xcb_get_geometry_reply(c, size[i], nullptr);
    if (t != nullptr && g != nullptr) printf("%u %d %d %u %u\n", ids[i], t->dst_x, t->dst_y, g->width, g->height);
    free(t);
    free(g);
  }
  free(r);
  return 0;
}

int Profile(xcb_window_t w) {
  auto* list = xcb_list_properties_reply(c, xcb_list_properties(c, w), nullptr);
  if (list == nullptr) return 1;
  xcb_atom_t* atoms = xcb_list_properties_atoms(list);
  for (int i = 0; i < xcb_list_properties_atoms_length(list); ++i) {
    auto* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atoms[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 24), nullptr);
    if (r == nullptr) continue;
    printf("prop %s %s %u ", NameOf(atoms[i]).c_str(), NameOf(r->type).c_str(), r->format);
    Hex(static_cast<const uint8_t*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
    printf("\n");
    free(r);
  }
  free(list);
  auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  if (g == nullptr) return 1;
  auto* img =
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, g->width, g->height, ~0u), nullptr);
  if (img != nullptr) {
    printf("image %u %u ", g->width, g->height);
    Hex(xcb_get_image_data(img), size_t(xcb_get_image_data_length(img)));
    printf("\n");
  }
  free(img);
  free(g);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int n;
  c = xcb_connect(nullptr, &n);
  if (xcb_connection_has_error(c)) return 2;
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (argc == 2 && strcmp(argv[1], "places") == 0) return Places();
  if (argc == 3 && strcmp(argv[1], "profile") == 0) return Profile(xcb_window_t(strtoul(argv[2], nullptr, 0)));
  fprintf(stderr, "usage: xwire places | xwire profile WINDOW\n");
  return 2;
}
