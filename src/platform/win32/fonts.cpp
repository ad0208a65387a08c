#include "platform/win32/fonts.h"

#include <algorithm>

namespace platform::win32 {

namespace {

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The width of a text in a font, on the screen's own DC.
int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

}  // namespace

Fonts::~Fonts() {
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

bool Fonts::FaceInstalled(const std::wstring& face) {
  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(dc, &lf, &FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

const ui::FontSubstitution* Fonts::SubstitutionOf(std::string_view family) const {
  for (const ui::FontSubstitution& f : identity_.fonts)
    if (f.family == family) return &f;
  return nullptr;
}

const std::wstring& Fonts::Face(const std::string& name) {
  auto it = faces_.find(name);
  if (it != faces_.end()) return it->second;
  std::wstring face = Wide(name);
  if (const ui::FontSubstitution* f = SubstitutionOf(name); f != nullptr && !FaceInstalled(face)) {
    // The installed substitute whose widths come nearest the face's, by its samples (the
    // first one without samples): the less it is narrowed, the better its texts sit in the
    // layouts.
    double best = 0;
    for (std::string_view sub : f->substitutes) {
      std::wstring w = Wide(sub);
      if (!FaceInstalled(w)) continue;
      double off = SampleOffset(w, f->samples);
      if (best == 0 || off < best) {
        face = w;
        best = off;
      }
      if (off == 1) break;
    }
  }
  return faces_.emplace(name, face).first->second;
}

// How far a face's widths are from the samples' at 15 pixels: 1 when they
// match, more the further off they are either way.
double Fonts::SampleOffset(const std::wstring& face, std::span<const ui::FontSample> samples) {
  if (samples.empty()) return 1;
  LOGFONTW lf{};
  lf.lfHeight = -15;
  lf.lfCharSet = DEFAULT_CHARSET;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  if (font == nullptr) return 1e9;
  HDC dc = GetDC(nullptr);
  double worst = 1;
  for (const ui::FontSample& s : samples) {
    double ratio = double(TextWidth(dc, font, Wide(s.text))) * 1000 / (double(s.width) * 15);
    worst = std::max(worst, ratio > 0 ? std::max(ratio, 1 / ratio) : 1e9);
  }
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return worst < 1.01 ? 1 : worst;
}

// Whatever face stands in, each sample is no wider than in the named face (a
// pixel over for the rounding of its glyphs): the average width asked for
// scales every glyph across.
HFONT Fonts::Narrowed(HFONT font, LOGFONTW lf, std::span<const ui::FontSample> samples, int32_t height) {
  if (samples.empty()) return font;
  HDC dc = GetDC(nullptr);
  // How far the widest sample is over its width, as over / allowed.
  auto over = [&](HFONT h) {
    double worst = 0;
    for (const ui::FontSample& s : samples) {
      const int allowed = static_cast<int>((int64_t(s.width) * height + 999) / 1000) + 1;
      worst = std::max(worst, double(TextWidth(dc, h, Wide(s.text))) / allowed);
    }
    return worst;
  };
  double ratio = over(font);
  if (ratio > 1) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    // A few steps at most; a face that does not narrow (a bitmap face) stays as it is.
    LONG average = std::max<LONG>(2, tm.tmAveCharWidth);
    for (int step = 0; ratio > 1 && step < 8 && average > 1; ++step) {
      lf.lfWidth = std::clamp<LONG>(static_cast<LONG>(average / ratio), 1, average - 1);
      HFONT narrow = CreateFontIndirectW(&lf);
      if (narrow == nullptr) break;
      double now = over(narrow);
      if (now >= ratio) {
        DeleteObject(narrow);
        break;
      }
      DeleteObject(font);
      font = narrow;
      ratio = now;
      average = lf.lfWidth;
    }
  }
  ReleaseDC(nullptr, dc);
  return font;
}

HFONT Fonts::FontFor(const ui::Font& f, int ppi) {
  const int32_t height = std::clamp(f.PixelHeight(ppi), 1, 4096);
  std::string key = f.name + '\0' + std::to_string(height) + '/' + std::to_string(f.style) + '/' +
                    std::to_string(f.charset) + '/' + std::to_string(static_cast<int>(f.pitch));
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfWeight = (f.style & ui::fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (f.style & ui::fsItalic) ? 1 : 0;
  lf.lfUnderline = (f.style & ui::fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (f.style & ui::fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(f.charset);
  lf.lfPitchAndFamily = f.pitch == ui::FontPitch::Fixed      ? FIXED_PITCH
                        : f.pitch == ui::FontPitch::Variable ? VARIABLE_PITCH
                                                             : DEFAULT_PITCH;
  Face(f.name).copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  // The samples are the regular face's; a bold one is drawn wider anyway.
  const ui::FontSubstitution* sub = SubstitutionOf(f.name);
  if (font != nullptr && sub != nullptr && !(f.style & ui::fsBold)) font = Narrowed(font, lf, sub->samples, height);
  fonts_.emplace(std::move(key), font);
  return font;
}

}  // namespace platform::win32
