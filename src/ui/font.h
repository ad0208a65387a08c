#pragma once
#include <cstdint>
#include <string>

#include "ui/color.h"

namespace ui {

enum FontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using FontStyles = uint8_t;

enum class FontPitch : uint8_t { Default = 0, Variable = 1, Fixed = 2 };

constexpr int32_t DEFAULT_CHARSET = 1;
constexpr int32_t SHIFTJIS_CHARSET = 128;

// A logical font as the program describes it. The name is kept as given even
// when the desktop draws it with a substitute face.
struct Font {
  std::string name = "MS Sans Serif";
  int32_t charset = DEFAULT_CHARSET;
  Color color = clWindowText;
  int32_t size = 8;  // points
  FontStyles style = 0;
  FontPitch pitch = FontPitch::Default;

  // A face name holds at most this many bytes of the system's code page, as
  // in the platform's font record.
  static constexpr size_t kMaxNameBytes = 31;
  void SetName(std::string n);

  // Pixel height of the characters at the given resolution.
  int32_t PixelHeight(int pixelsPerInch) const;
  // Sets the size from a character height in pixels (negative, as form
  // descriptions give it) at the given resolution.
  void SetHeight(int32_t height, int pixelsPerInch);

  friend bool operator==(const Font&, const Font&) = default;
};

// The face font of the button windows and the dialogs.
Font DefaultFormFont();

}  // namespace ui
