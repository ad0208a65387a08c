// What showing one button costs without a toolkit: its own xcb connection,
// the face font found with fontconfig and drawn with FreeType into a
// server-side background pixmap (light and shadow bevel, "OK" centred), the
// window properties the program sets, one map, one flush. No Qt is loaded.
// The floor a start-up that draws the first button before Qt could reach;
// bench/startup_drawn.py measures it beside the program and xeyes:
//
//   c++ -O2 -std=c++20 bench/tools/face_floor.cpp -o build/probe/face_floor
//       $(pkg-config --cflags --libs xcb fontconfig freetype2)   (one line)
//   bench/startup_drawn.py build/rel/zorplin --peer floor=build/probe/face_floor
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

int main() {
  int n;
  xcb_connection_t* c = xcb_connect(nullptr, &n);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int w = 50, h = 25;
  // 9 points at 96 pixels per inch, as the program's face.
  const double pixels = 9.0 * 96 / 72;

  FcInit();
  FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("IPAPGothic"));
  FcPatternAddDouble(want, FC_PIXEL_SIZE, pixels);
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult r;
  FcPattern* got = FcFontMatch(nullptr, want, &r);
  FcChar8* file = nullptr;
  int index = 0;
  FcPatternGetString(got, FC_FILE, 0, &file);
  FcPatternGetInteger(got, FC_INDEX, 0, &index);

  std::vector<uint32_t> img(size_t(w) * h, 0xC0C0C0);
  auto px = [&](int x, int y, uint32_t v) {
    if (x >= 0 && y >= 0 && x < w && y < h) img[size_t(y) * w + x] = v;
  };
  for (int x = 0; x < w; ++x) {
    px(x, 0, 0xFFFFFF);
    px(x, h - 1, 0x000000);
    px(x, h - 2, 0x808080);
  }
  for (int y = 0; y < h; ++y) {
    px(0, y, 0xFFFFFF);
    px(w - 1, y, 0x000000);
    px(w - 2, y, 0x808080);
  }
  FT_Library ft;
  FT_Face face;
  if (file != nullptr && FT_Init_FreeType(&ft) == 0 &&
      FT_New_Face(ft, reinterpret_cast<const char*>(file), index, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels + 0.5));
    int advance = 0;
    for (const char* t = "OK"; *t; ++t) {
      FT_Load_Char(face, FT_ULong(*t), FT_LOAD_DEFAULT);
      advance += int(face->glyph->advance.x >> 6);
    }
    int pen = (w - advance) / 2;
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int height = int(face->size->metrics.height >> 6);
    const int base = (h - height) / 2 + ascent;
    for (const char* t = "OK"; *t; ++t) {
      FT_Load_Char(face, FT_ULong(*t), FT_LOAD_RENDER);
      FT_Bitmap& b = face->glyph->bitmap;
      for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x) {
          const unsigned a = b.buffer[y * unsigned(b.pitch) + x];
          const unsigned v = 0xC0 * (255 - a) / 255;
          if (a != 0)
            px(pen + face->glyph->bitmap_left + int(x), base - face->glyph->bitmap_top + int(y), v << 16 | v << 8 | v);
        }
      pen += int(face->glyph->advance.x >> 6);
    }
  }

  xcb_pixmap_t pm = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, pm, s->root, w, h);
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pm, 0, nullptr);
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pm, gc, w, h, 0, 0, 0, 24, uint32_t(img.size() * 4),
                reinterpret_cast<const uint8_t*>(img.data()));
  xcb_window_t win = xcb_generate_id(c);
  uint32_t values[] = {pm, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, 100, 100, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    s->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
  static const char kName[] = "Zorplin Main";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kName - 1, kName);
  static const char kClass[] = "zorplin\0Zorplin";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass, kClass);
  uint32_t hints[9] = {1 | 2, 1, 1};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  xcb_map_window(c, win);
  xcb_flush(c);
  // Stays until killed, answering nothing.
  pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
  while (poll(&p, 1, -1) >= 0 && !xcb_connection_has_error(c)) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
  }
  return 0;
}
