#pragma once
// Button faces drawn without a toolkit: fontconfig picks the installed face
// the program's substitution table names (and a fallback for characters it
// lacks), FreeType draws the glyphs into 32-bit pixels the X server takes as
// they are. The first button is drawn before any toolkit is loaded, and so
// is every later one, by this same code.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/backend.h"
#include "ui/color.h"
#include "ui/font.h"
#include "ui/types.h"

namespace ui {
class Form;
}

namespace platform::xcb {

// 0x00RRGGBB pixels, rows top to bottom with no padding: what a 24-bit
// TrueColor screen with 32-bit LSB-first pixels takes in a ZPixmap.
struct Image {
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
  int width;
  int height;
  std::vector<uint32_t> pixels;
};

// The colours the desktop gives the system colours, 0x00RRGGBB by system
// colour index (ui::SystemColorIndex). Until the toolkit runs they are the
// toolkit's own defaults; the toolkit then sets the desktop's.
class Palette {
 public:
  Palette();
  uint32_t Rgb(ui::Color c) const;  // any colour: system ones looked up, the rest converted
  void Set(int index, uint32_t rgb);
  bool operator==(const Palette&) const = default;

 private:
  uint32_t system_[32];
};

class Fonts {
 public:
  explicit Fonts(const ui::ProgramIdentity& identity);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // One line's advance width and the font's line height, in pixels.
  ui::TextExtent Measure(const ui::Font& font, int ppi, std::string_view utf8);

 private:
  friend void PaintFace(Image&, ui::Form&, const Palette&, Fonts&, int, ui::Size);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The whole window: colour, frame line, each panel's bevel and its caption
// centred on one line. `full` is the window's size; the image may be smaller
// (its top-left corner is drawn).
void PaintFace(Image& image, ui::Form& form, const Palette& palette, Fonts& fonts, int ppi, ui::Size full);

}  // namespace platform::xcb
