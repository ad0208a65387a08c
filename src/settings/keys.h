#pragma once
// The settings file's keys, declared once: SaveSettings walks them in the
// order of this table, LoadSettings in the order of their read steps.
#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "family/main_form.h"
#include "resources/version.h"
#include "ui/font.h"

namespace zorplin::settings {

enum class Kind : uint8_t { String, Integer, Boolean, Colour };

// What LoadSettings gathers before it hands the parent its new look at once.
struct Loading {
  TMainForm& form;
  ui::Font font;  // as the platform makes a new one
  std::string text;
  ui::Color faceColor = 0;
};

// A text for the string kind, a number for the others.
using Value = std::variant<std::string, int32_t>;

struct Key {
  const char* section;
  const char* name;
  Kind written;
  // Position among LoadSettings' reads; 0 for a key that is never read.
  int readStep;
  Kind read;
  // The default when the key is absent; nullptr for the parent's current
  // value, which is also what SaveSettings writes.
  const char* fixedDefault;
  // The live value at the moment of its write.
  Value (*current)(const TMainForm&);
  // Takes a value that was read.
  void (*apply)(Loading&, const Value&);
};

namespace detail {
inline int32_t Int(const Value& v) { return std::get<int32_t>(v); }
inline int32_t Signed(ui::Color c) { return static_cast<int32_t>(c); }
// A style bit of the face font as a Boolean key.
template <ui::FontStyle S>
Value StyleBit(const TMainForm& f) {
  return (f.GetFont().style & S) != 0 ? 1 : 0;
}
template <ui::FontStyle S>
void TakeStyleBit(Loading& l, const Value& v) {
  if (Int(v) != 0) l.font.style |= S;
}
}  // namespace detail

// clang-format off
inline constexpr auto kKeys = std::to_array<Key>({
    {"Zorplin", "Version", Kind::String, 0, Kind::String, nullptr,
     [](const TMainForm&) -> Value { return std::string(ZORPLIN_VERSION); }, nullptr},
    {"Zorplin", "Updates", Kind::String, 0, Kind::String, nullptr,
     [](const TMainForm&) -> Value { return std::string(ZORPLIN_RELEASE_DATE); }, nullptr},
    {"Zorplin", "Product", Kind::String, 0, Kind::String, nullptr,
     [](const TMainForm&) -> Value { return std::string("Morvak"); }, nullptr},
    {"Fonts", "Text", Kind::String, 2, Kind::String, "OK",
     [](const TMainForm& f) -> Value { return f.Button->Caption(); },
     [](Loading& l, const Value& v) { l.text = std::get<std::string>(v); }},
    {"Fonts", "Name", Kind::String, 5, Kind::String, nullptr,
     [](const TMainForm& f) -> Value { return f.GetFont().name; },
     [](Loading& l, const Value& v) {
       // An empty name leaves the new font's face as the platform made it.
       if (!std::get<std::string>(v).empty()) l.font.SetName(std::get<std::string>(v));
     }},
    {"Fonts", "Color", Kind::Colour, 6, Kind::Colour, nullptr,
     [](const TMainForm& f) -> Value { return detail::Signed(f.RestingFontColor()); },
     [](Loading& l, const Value& v) { l.font.color = static_cast<ui::Color>(detail::Int(v)); }},
    {"Fonts", "Charset", Kind::Integer, 4, Kind::Integer, nullptr,
     [](const TMainForm& f) -> Value { return f.GetFont().charset; },
     [](Loading& l, const Value& v) { l.font.charset = detail::Int(v) & 0xFF; }},
    {"Fonts", "Pitch", Kind::Integer, 3, Kind::Integer, nullptr,
     [](const TMainForm& f) -> Value { return static_cast<int32_t>(f.GetFont().pitch); },
     [](Loading& l, const Value& v) { l.font.pitch = static_cast<ui::FontPitch>(detail::Int(v) & 0xFF); }},
    {"Fonts", "Size", Kind::Integer, 7, Kind::Integer, nullptr,
     [](const TMainForm& f) -> Value { return f.GetFont().size; },
     [](Loading& l, const Value& v) { l.font.size = detail::Int(v); }},
    {"Fonts", "Bold", Kind::Boolean, 8, Kind::Boolean, "0",
     detail::StyleBit<ui::fsBold>, detail::TakeStyleBit<ui::fsBold>},
    {"Fonts", "Italic", Kind::Boolean, 9, Kind::Boolean, "0",
     detail::StyleBit<ui::fsItalic>, detail::TakeStyleBit<ui::fsItalic>},
    {"Fonts", "Underline", Kind::Boolean, 10, Kind::Boolean, "0",
     detail::StyleBit<ui::fsUnderline>, detail::TakeStyleBit<ui::fsUnderline>},
    {"Fonts", "StrikeOut", Kind::Boolean, 11, Kind::Boolean, "0",
     detail::StyleBit<ui::fsStrikeOut>, detail::TakeStyleBit<ui::fsStrikeOut>},
    {"Window", "Width", Kind::Integer, 12, Kind::Integer, "50",
     [](const TMainForm& f) -> Value { return f.Width(); },
     [](Loading& l, const Value& v) { l.form.SetWidth(detail::Int(v)); }},
    {"Window", "Height", Kind::Integer, 13, Kind::Integer, "25",
     [](const TMainForm& f) -> Value { return f.Height(); },
     [](Loading& l, const Value& v) { l.form.SetHeight(detail::Int(v)); }},
    {"Window", "Color", Kind::Colour, 14, Kind::Colour, nullptr,
     [](const TMainForm& f) -> Value { return detail::Signed(f.RestingColor()); },
     [](Loading& l, const Value& v) { l.faceColor = static_cast<ui::Color>(detail::Int(v)); }},
    {"Options", "SizeOption", Kind::Integer, 15, Kind::Integer, "0",
     [](const TMainForm& f) -> Value { return f.SizeOption; },
     [](Loading& l, const Value& v) { l.form.SizeOption = detail::Int(v); }},
    {"Options", "Increment", Kind::Integer, 16, Kind::Integer, "1",
     [](const TMainForm& f) -> Value { return f.Increment; },
     [](Loading& l, const Value& v) { l.form.Increment = detail::Int(v); }},
    {"Options", "ShuffleTimer", Kind::Integer, 18, Kind::Integer, "0",
     [](const TMainForm& f) -> Value { return f.ShuffleTimer->Enabled() ? 1 : 0; },
     [](Loading& l, const Value& v) { l.form.ShuffleTimer->SetEnabled(detail::Int(v) != 0); }},
    {"Options", "ShuffleInterval", Kind::Integer, 19, Kind::Integer, "10000",
     [](const TMainForm& f) -> Value { return static_cast<int32_t>(f.ShuffleTimer->Interval()); },
     [](Loading& l, const Value& v) { l.form.ShuffleTimer->SetInterval(static_cast<uint32_t>(detail::Int(v))); }},
    {"Options", "Leave", Kind::Integer, 17, Kind::Boolean, "0",
     [](const TMainForm& f) -> Value { return f.Leave ? 1 : 0; },
     [](Loading& l, const Value& v) { l.form.Leave = detail::Int(v) != 0; }},
});
// clang-format on

}  // namespace zorplin::settings
