#pragma once
#include <cstdint>

namespace ui {

// An RGB value (red in the low byte) or, with the top bit set, a reference to
// an entry of the desktop's palette that the backend resolves when it draws.
using Color = uint32_t;

constexpr bool IsSystemColor(Color c) { return (c & 0x80000000u) != 0; }
constexpr uint32_t SystemColorIndex(Color c) { return c & 0xFFu; }
constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color(r) | (Color(g) << 8) | (Color(b) << 16); }

constexpr Color clWindow = 0x80000005;
constexpr Color clWindowFrame = 0x80000006;
constexpr Color clWindowText = 0x80000008;
constexpr Color clHighlight = 0x8000000D;
constexpr Color clHighlightText = 0x8000000E;
constexpr Color clBtnFace = 0x8000000F;
constexpr Color clBtnShadow = 0x80000010;
constexpr Color clGrayText = 0x80000011;
constexpr Color clBtnHighlight = 0x80000014;

constexpr Color clBlack = 0x000000;
constexpr Color clRed = 0x0000FF;
constexpr Color clAqua = 0xFFFF00;
constexpr Color clWhite = 0xFFFFFF;
constexpr Color clPurple = 0x800080;

// The classic palette; a backend without a palette of its own resolves with it.
uint32_t ClassicSystemRgb(uint32_t index);

}  // namespace ui
