#pragma once
// The fonts the Win32 backend draws the program's faces with: a face the
// system lacks is drawn with the substitute it has whose widths come nearest,
// and a face drawn wider than the one the program was laid out in is
// narrowed to its widths, so the dialogs hold their texts whatever face
// stands in.
// clang-format off
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/win32/win32.h"
#include "ui/backend.h"
#include "ui/font.h"

// After the library's headers, whose names windows.h's macros would take.
#include <windows.h>
// clang-format on

namespace platform::win32 {

class Fonts {
 public:
  explicit Fonts(const ui::ProgramIdentity& identity) : identity_(identity) {}
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Made once per description and resolution; the set owns it.
  HFONT FontFor(const ui::Font& f, int ppi);
  // The installed face that draws the named one.
  const std::wstring& Face(const std::string& name);
  // Draws the named face with another from now on (fonts made already stay).
  void DrawWith(const std::string& name, std::wstring face) { faces_[name] = std::move(face); }

  static bool FaceInstalled(const std::wstring& face);

 private:
  const ui::FontSubstitution* SubstitutionOf(std::string_view family) const;
  static double SampleOffset(const std::wstring& face, std::span<const ui::FontSample> samples);
  static HFONT Narrowed(HFONT font, LOGFONTW lf, std::span<const ui::FontSample> samples, int32_t height);

  const ui::ProgramIdentity& identity_;
  std::map<std::string, std::wstring, std::less<>> faces_;
  std::map<std::string, HFONT, std::less<>> fonts_;
};

}  // namespace platform::win32
