/*
 * Paints a form's background, frame line, panel bevels and centred captions into a 32-bit image,
 * and measures text for layout. A font request goes through a cache: fontconfig picks the font
 * file, FreeType opens it at the pixel size, and line metrics are worked out once per entry.
 * Measuring and painting share one layout routine, which turns UTF-8 into glyphs, falls back to
 * other fonts for characters the main face lacks, and kerns neighbours from the font's own table.
 * Positions stay in 1/64 pixel until a glyph is blended. Glyph shapes are rendered on first paint,
 * so text that is only measured costs no rasterising. Cached fonts stay valid only until the cache
 * is emptied, which a later lookup may do.
 */
#include "platform/xcb/face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "ui/control.h"
#include "ui/form.h"

namespace platform::xcb {

namespace {

// 0x00BBGGRR to 0x00RRGGBB.
constexpr uint32_t Swap(uint32_t bgr) { return (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu); }

// The toolkit's own palette before a desktop theme sets one, by system colour
// index; the rest are the classic colours.
constexpr std::pair<int, uint32_t> kToolkitDefaults[] = {
    {5, 0xFFFFFF},  {6, 0x000000},  {8, 0x000000},  {13, 0x308CC6}, {14, 0xFFFFFF}, {15, 0xEFEFEF},
    {16, 0x9F9F9F}, {17, 0xBEBEBE}, {18, 0x000000}, {20, 0xFFFFFF}, {21, 0x767676}, {22, 0xCACACA},
};

// The next code point of UTF-8 text; a malformed byte stands for itself.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  // Needs i < s.size(). At least one byte is consumed on each call, which is what ends the loop in
  // Layout.
  auto b = static_cast<unsigned char>(s[i++]);
  // The lead byte tells how many continuation bytes may follow. A stray continuation byte (0x80 to
  // 0xBF) counts as none and comes back as its own value.
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = more == 3 ? b & 0x07u : more == 2 ? b & 0x0Fu : more == 1 ? b & 0x1Fu : b;
  // Stops early at the end of the text or at a byte that is no continuation, keeping the bits
  // gathered so far and leaving that byte for the next call. For E2 82 AC, c goes 0x2, 0x82,
  // 0x20AC.
  for (; more > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; --more)
    c = c << 6 | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
  return c;
}

// 26.6 fixed point to whole pixels, halves up.
constexpr int32_t Round64(int64_t v) { return static_cast<int32_t>(v >= 0 ? (v + 32) >> 6 : -((-v + 32) >> 6)); }

// Pair kerning from a face's layout table (GPOS), as the toolkit's shaper
// applies it to the horizontal advances: the "kern" feature's pair
// adjustment lookups, in font units. Every read is bounds-checked; a table
// it cannot read kerns nothing.
class Kerning {
 public:
  // Leaves lookups_ empty when the font has no usable table, so Empty() then lets callers skip
  // kerning. The first FT_Load_Sfnt_Table call, without a buffer, only asks for the length; ten
  // bytes are needed to reach the two list offsets read below.
  void Load(FT_Face face) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, nullptr, &length) != 0 || length < 10) return;
    table_.resize(length);
    if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, table_.data(), &length) != 0) {
      table_.clear();
      return;
    }
    // Offsets in this table count from the start of the structure that holds them, so each one is
    // added to its parent's position. What ends up in lookups_ is absolute within table_.
    const size_t features = U16(6), lookups = U16(8);
    std::vector<uint16_t> indices;
    for (size_t i = 0, n = U16(features); i < n; ++i) {
      // A feature record is six bytes, a four-byte tag and a two-byte offset, after the two-byte
      // count. The feature's own list of lookup indices starts at its byte 4.
      const size_t record = features + 2 + i * 6;
      if (U32(record) != 0x6B65726Eu) continue;  // "kern"
      const size_t feature = features + U16(record + 4);
      for (size_t j = 0, m = U16(feature + 2); j < m; ++j)
        indices.push_back(static_cast<uint16_t>(U16(feature + 4 + j * 2)));
    }
    // Several features, one per script or language, often name the same lookup. Without removing
    // repeats Pair would add its adjustment more than once; sorting also puts the lookups in the
    // order of the font's list.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (uint16_t index : indices) {
      if (index >= U16(lookups)) continue;
      const size_t lookup = lookups + U16(lookups + 2 + size_t{index} * 2);
      const size_t type = U16(lookup);
      std::vector<size_t> subtables;
      for (size_t k = 0, n = U16(lookup + 4); k < n; ++k) {
        size_t sub = lookup + U16(lookup + 6 + k * 2);
        if (type == 9) {  // an extension: the real type and a 32-bit offset
          // Only extensions that wrap pair adjustment (type 2) are kept; the 32-bit offset counts
          // from the extension subtable itself.
          if (U16(sub + 2) != 2) continue;
          sub += U32(sub + 4);
        } else if (type != 2) {
          continue;
        }
        subtables.push_back(sub);
      }
      // One entry per lookup, not one flat list: Pair stops at the first matching subtable within
      // a lookup but adds up separate lookups.
      if (!subtables.empty()) lookups_.push_back(std::move(subtables));
    }
  }

  bool Empty() const { return lookups_.empty(); }

  // The advance adjustment between two glyphs, in font units.
  int32_t Pair(uint32_t first, uint32_t second) const {
    int32_t total = 0;
    for (const std::vector<size_t>& lookup : lookups_)
      for (size_t sub : lookup) {
        int32_t value = 0;
        if (Apply(sub, first, second, value)) {
          total += value;
          // The first subtable that applies settles this lookup, even when its value is 0; later
          // subtables are alternatives, not additions.
          break;
        }
      }
    return total;
  }

 private:
  // Big-endian read that gives 0 outside the table. The parsing code leans on this: a bad offset
  // reads as a count, format or value of 0, so loops end and nothing is adjusted.
  size_t U16(size_t at) const { return at + 2 <= table_.size() ? size_t{table_[at]} << 8 | table_[at + 1] : 0; }
  size_t U32(size_t at) const { return U16(at) << 16 | U16(at + 2); }
  int32_t S16(size_t at) const { return static_cast<int16_t>(static_cast<uint16_t>(U16(at))); }

  // A value record holds two bytes for each bit set in its format, so its size varies by subtable.
  // Format 5 (x placement and x advance) takes 4 bytes.
  static size_t ValueSize(size_t format) { return 2 * static_cast<size_t>(std::popcount(format & 0xFFu)); }
  // A value record's horizontal advance.
  int32_t XAdvance(size_t at, size_t format) const {
    if ((format & 4) == 0) return 0;
    // Fields are stored in bit order, so the advance (bit 4) comes after whichever of the two
    // placement fields are present. In format 5 it sits 2 bytes in, in format 4 at the start.
    return S16(at + 2 * static_cast<size_t>(std::popcount(format & 3u)));
  }

  // The glyph's index in a coverage table, or -1.
  long Coverage(size_t at, uint32_t glyph) const {
    // Both formats are sorted by glyph, which the binary search depends on. Format 1 lists glyphs,
    // and the position is the index; format 2 lists ranges of first glyph, last glyph and index of
    // the first.
    const size_t format = U16(at), n = U16(at + 2);
    size_t lo = 0, hi = n;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (format == 1) {
        const size_t g = U16(at + 4 + mid * 2);
        if (g == glyph) return static_cast<long>(mid);
        (g < glyph ? lo = mid + 1 : hi = mid);
      } else if (format == 2) {
        const size_t record = at + 4 + mid * 6;
        if (glyph < U16(record)) {
          hi = mid;
        } else if (glyph > U16(record + 2)) {
          lo = mid + 1;
        } else {
          // For a range 40 to 50 whose first index is 7, glyph 43 gives 7 + 43 - 40 = 10.
          return static_cast<long>(U16(record + 4) + glyph - U16(record));
        }
      } else {
        return -1;
      }
    }
    return -1;
  }

  // The glyph's class in a class definition table, from an array starting at one glyph (format 1)
  // or from sorted ranges (format 2). A glyph not listed is in class 0, which is a real class with
  // its own row or column in the pair matrix, not an error.
  size_t Class(size_t at, uint32_t glyph) const {
    const size_t format = U16(at);
    if (format == 1) {
      const size_t start = U16(at + 2), n = U16(at + 4);
      return glyph >= start && glyph < start + n ? U16(at + 6 + (glyph - start) * 2) : 0;
    }
    if (format != 2) return 0;
    size_t lo = 0, hi = U16(at + 2);
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2, record = at + 4 + mid * 6;
      if (glyph < U16(record))
        hi = mid;
      else if (glyph > U16(record + 2))
        lo = mid + 1;
      else
        return U16(record + 4);
    }
    return 0;
  }

  // Returns false when the subtable does not cover the pair, which lets Pair go on to the next
  // one. Format 1 lists single pairs, format 2 a matrix of glyph classes; the coverage table tests
  // the first glyph only.
  bool Apply(size_t sub, uint32_t first, uint32_t second, int32_t& value) const {
    const size_t format = U16(sub);
    const long covered = Coverage(sub + U16(sub + 2), first);
    if (covered < 0) return false;
    const size_t format1 = U16(sub + 4), format2 = U16(sub + 6);
    const size_t size1 = ValueSize(format1), size2 = ValueSize(format2);
    if (format == 1) {
      if (static_cast<size_t>(covered) >= U16(sub + 8)) return false;
      const size_t set = sub + U16(sub + 10 + static_cast<size_t>(covered) * 2);
      // A pair record is the second glyph's two-byte id followed by both value records, sorted by
      // that id within the set for the first glyph.
      const size_t record = 2 + size1 + size2;
      size_t lo = 0, hi = U16(set);
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2, at = set + 2 + mid * record;
        const size_t g = U16(at);
        if (g == second) {
          value = XAdvance(at + 2, format1) + XAdvance(at + 2 + size1, format2);
          return true;
        }
        (g < second ? lo = mid + 1 : hi = mid);
      }
      return false;
    }
    if (format != 2) return false;
    const size_t class1 = Class(sub + U16(sub + 8), first), class2 = Class(sub + U16(sub + 10), second);
    const size_t count1 = U16(sub + 12), count2 = U16(sub + 14);
    // Guards the matrix lookup below: a class beyond the declared rows or columns would land in
    // another cell or past the matrix.
    if (class1 >= count1 || class2 >= count2) return false;
    // The matrix starts at byte 16 and runs row by row. With 10 columns and 2 bytes a cell,
    // classes 2 and 3 give cell 23, at byte 16 + 46 = 62.
    const size_t at = sub + 16 + (class1 * count2 + class2) * (size1 + size2);
    value = XAdvance(at, format1) + XAdvance(at + size1, format2);
    return true;
  }

  // Kept for the life of the object, because lookups_ holds offsets into it rather than parsed
  // values.
  std::vector<uint8_t> table_;
  std::vector<std::vector<size_t>> lookups_;  // each kerning lookup's pair subtables
};

}  // namespace

Palette::Palette() {
  // The classic colours are 0x00BBGGRR and get swapped; the overrides below are already
  // 0x00RRGGBB. They must come second, or the classic values would replace them.
  for (uint32_t i = 0; i < 32; ++i) system_[i] = Swap(ui::ClassicSystemRgb(i));
  for (auto [index, rgb] : kToolkitDefaults) system_[index] = rgb;
}

// Plain colours are converted on the way out, so 0x0000FF gives 0xFF0000; system colours are
// stored converted. The mask keeps the index within the 32 entries.
uint32_t Palette::Rgb(ui::Color c) const {
  if (!ui::IsSystemColor(c)) return Swap(c & 0xFFFFFFu);
  return system_[ui::SystemColorIndex(c) & 31u];
}

// An index outside 0 to 31 is ignored, and the top byte is cleared so that stored colours keep the
// 0x00RRGGBB form.
void Palette::Set(int index, uint32_t rgb) {
  if (index >= 0 && index < 32) system_[index] = rgb & 0xFFFFFFu;
}

// One installed face at one size and style.
struct SizedFace {
  FT_Face face = nullptr;
  bool embolden = false;
  bool oblique = false;
  Kerning kerning;
  // Cache filled by Kern, zero results included, so the table search runs once per pair.
  std::unordered_map<uint64_t, int32_t> pairs;  // 26.6, by both glyphs

  // The adjustment between two of this face's glyphs, in 26.6.
  int32_t Kern(FT_UInt first, FT_UInt second) {
    // Skipping here keeps the cache empty for faces without kerning.
    if (kerning.Empty()) return 0;
    const uint64_t key = uint64_t{first} << 32 | second;
    auto it = pairs.find(key);
    if (it != pairs.end()) return it->second;
    // x_scale turns font units into 26.6 pixels. At 20 pixels with 1000 units to the em, an
    // adjustment of -50 units becomes -64, one whole pixel to the left.
    const auto v = static_cast<int32_t>(FT_MulFix(kerning.Pair(first, second), face->size->metrics.x_scale));
    return pairs[key] = v;
  }
  ~SizedFace() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

// A character resolved to a face, with its advance known from the start and its bitmap filled in
// by Render. The face pointer does not own; it points at a SizedFace held by the same FontFace.
struct Glyph {
  SizedFace* face = nullptr;
  FT_UInt index = 0;
  int32_t advance = 0;  // 26.6
  bool rendered = false;
  // Bitmap placement in whole pixels: left from the pen to the first column, top from the baseline
  // up to the first row.
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  // One byte per pixel, row after row, width * rows in all; empty for blanks and for glyphs that
  // failed to render.
  std::vector<uint8_t> coverage;
};

// A ui::Font at one resolution: its main face, the fallbacks fontconfig
// sorts after it, and every character measured or drawn with it.
struct FontFace {
  FcPattern* pattern = nullptr;                   // what was asked for, for the fallbacks
  FcFontSet* fallbacks = nullptr;                 // sorted on first need
  // Held by pointer so that a SizedFace keeps its address when the vector grows; the glyphs refer
  // to it.
  std::vector<std::unique_ptr<SizedFace>> faces;  // [0] is the main face
  // Must grow in step with faces, as GlyphFor finds a face by its position here.
  std::vector<int> fallbackLoaded;                // fallback set index of faces[i], -1 for the main face
  int32_t ascent = 0;                             // whole pixels
  int32_t descent = 0;
  int32_t underlinePos = 0;  // below the baseline
  int32_t underlineThickness = 1;
  int32_t strikePos = 0;  // above the baseline
  int32_t strikeThickness = 1;
  int pixelSize = 1;
  int stretch = 100;  // per cent of the face's own width
  bool bold = false;
  bool italic = false;
  ui::FontStyles style = 0;
  // Layout keeps a pointer to one entry while it adds the next. That works because an
  // unordered_map does not move its elements when it rehashes; a container that does would break
  // it.
  std::unordered_map<char32_t, Glyph> glyphs;
  ~FontFace() {
    if (fallbacks != nullptr) FcFontSetDestroy(fallbacks);
    if (pattern != nullptr) FcPatternDestroy(pattern);
  }
};

struct Fonts::Impl {
  FT_Library ft = nullptr;
  struct Substitute {
    std::vector<std::string> names;
    int stretch = 100;
  };
  std::unordered_map<std::string, Substitute> table;
  std::unordered_map<std::string, bool> installed;
  std::unordered_map<std::string, std::unique_ptr<FontFace>> fonts;

  ~Impl() {
    // The fonts go first: each SizedFace releases its own FreeType face, and closing the library
    // would already have destroyed those faces.
    fonts.clear();
    if (ft != nullptr) FT_Done_FreeType(ft);
  }

  // Asks fontconfig whether any font lists this family, remembering the answer for the life of the
  // object. A font installed later under a name already asked about is therefore not noticed.
  bool Installed(const std::string& family) {
    auto it = installed.find(family);
    if (it != installed.end()) return it->second;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, p, os);
    bool found = set != nullptr && set->nfont > 0;
    if (set != nullptr) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    return installed[family] = found;
  }

  // The family a name is drawn with: itself if installed, else its first
  // installed substitute; with the width the table gives it.
  std::pair<std::string, int> Family(const std::string& name) {
    auto it = table.find(name);
    // The width applies to the name asked for, so it is used even when that family itself is
    // installed.
    int stretch = it == table.end() ? 100 : it->second.stretch;
    if (Installed(name)) return {name, stretch};
    if (it != table.end())
      for (const std::string& s : it->second.names)
        if (Installed(s)) return {s, stretch};
    // Nothing matched: the name goes through unchanged and fontconfig picks its nearest font.
    return {name, stretch};
  }

  // Opens the file a fontconfig pattern names and sets it to f's size and style. Null when the
  // pattern has no file or FreeType cannot open it. f's pixelSize, stretch, bold and italic must
  // be set beforehand.
  std::unique_ptr<SizedFace> Open(FcPattern* font, const FontFace& f) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    auto sized = std::make_unique<SizedFace>();
    if (FT_New_Face(ft, reinterpret_cast<const char*>(file), index, &sized->face) != 0) {
      sized->face = nullptr;
      return nullptr;
    }
    FT_Face face = sized->face;
    if (FT_IS_SCALABLE(face)) {
      // A narrower cut of the family is widened to the width asked for.
      int width = 100;
      if (FcPatternGetInteger(font, FC_WIDTH, 0, &width) != FcResultMatch || width <= 0) width = 100;
      // With no resolution given FreeType takes 72 dpi, where a point is a pixel. Only the
      // horizontal size is stretched: 20 pixels at 90 per cent from a cut of width 75 gives 20 *
      // 64 * 90 / 75 = 1536, or 24 pixels across against 20 high.
      FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(f.pixelSize * 64.0 * f.stretch / width)),
                       f.pixelSize * 64, 0, 0);
    } else if (face->num_fixed_sizes > 0) {
      // Bitmap-only fonts cannot be scaled, so the strike nearest in height is taken, the earlier
      // one on a tie.
      int best = 0;
      for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (std::abs(face->available_sizes[i].height - f.pixelSize) <
            std::abs(face->available_sizes[best].height - f.pixelSize))
          best = i;
      FT_Select_Size(face, best);
    }
    // A style the face lacks is made up from its outlines.
    if (f.bold && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0 && !FT_IS_FIXED_WIDTH(face) && f.pixelSize < 64) {
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      // The style flag can be missing on a face that is heavy already, so the weight class is
      // checked too; 700 and up is not thickened again.
      sized->embolden = os2 == nullptr || os2->usWeightClass < 700;
    }
    // Only noted here; Render does the slanting and thickening, so advances are those of the
    // unstyled outline.
    sized->oblique = f.italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    if (FT_IS_SFNT(face)) sized->kerning.Load(face);
    return sized;
  }

  // Line metrics as the toolkit takes them: from the font's tables, scaled
  // to the pixel size, each rounded to whole pixels.
  static void LineMetrics(FontFace& f) {
    FT_Face face = f.faces[0]->face;
    // FreeType's own scaled metrics are the starting point, and stay for fonts with embedded
    // bitmap tables or without usable values below. Descent is kept positive downwards from here
    // on.
    int64_t ascent = face->size->metrics.ascender;
    int64_t descent = -face->size->metrics.descender;
    FT_ULong length = 0;
    bool bitmaps = false;
    for (FT_ULong tag : {TTAG_EBLC, TTAG_CBLC, TTAG_bdat}) {
      length = 0;
      if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0) bitmaps = true;
    }
    const int64_t upem = face->units_per_EM;
    if (!bitmaps && FT_IS_SFNT(face) && upem > 0) {
      // Font units to 26.6. With 2048 units to the em at 16 pixels, an ascender of 1900 becomes
      // 950, which Round64 takes to 15 pixels.
      auto scale = [&](int64_t units) {
        return static_cast<int64_t>(static_cast<double>(units) * f.pixelSize * 64) / upem;
      };
      // Each later source overrides the earlier one: hhea first, then OS/2, whose typographic
      // values are used if the font sets the flag for them and its Windows values otherwise.
      if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
          hhea != nullptr && (hhea->Ascender != 0 || hhea->Descender != 0)) {
        ascent = scale(hhea->Ascender);
        descent = -scale(hhea->Descender);
      }
      if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
          os2 != nullptr && os2->version != 0xFFFF) {
        constexpr uint16_t kUseTypoMetrics = 0x80;
        if ((os2->fsSelection & kUseTypoMetrics) != 0) {
          if (os2->sTypoAscender != 0 || os2->sTypoDescender != 0) {
            ascent = scale(os2->sTypoAscender);
            descent = -scale(os2->sTypoDescender);
          }
        } else if (os2->usWinAscent != 0 || os2->usWinDescent != 0) {
          ascent = scale(os2->usWinAscent);
          // Not negated like the others: usWinDescent is stored as a positive distance below the
          // baseline.
          descent = scale(os2->usWinDescent);
        }
      }
    }
    f.ascent = Round64(ascent);
    f.descent = Round64(descent);
    const int64_t yScale = face->size->metrics.y_scale;
    if (FT_IS_SCALABLE(face) && face->underline_thickness > 0) {
      int64_t thick = FT_MulFix(face->underline_thickness, yScale);
      // FreeType gives the centre of the underline, negative below the baseline; the sign is
      // turned to count downwards.
      int64_t centre = -FT_MulFix(face->underline_position, yScale);
      // The line's top below the baseline, rounded down, away from the text.
      f.underlineThickness = std::max(1, Round64(thick));
      // Half the thickness up from the centre is the top edge, moved down to a whole pixel. With
      // centre 100 and thickness 60, (100 - 30 + 63) >> 6 = 2. At least 1 keeps the line off the
      // baseline row.
      f.underlinePos = std::max(1, static_cast<int32_t>((centre - thick / 2 + 63) >> 6));
    } else {
      f.underlineThickness = std::max(1, f.pixelSize / 18);
      f.underlinePos = std::max(1, f.descent / 2);
    }
    // A third of the ascent up, where the toolkit strikes text out.
    f.strikeThickness = f.underlineThickness;
    // A third of the ascent, rounded up: 16 gives 6, 15 gives 5.
    f.strikePos = -static_cast<int32_t>(std::floor(-f.ascent / 3.0));
  }

  // Returns the cached font for a name, size, style and pitch, opening it on first use, or null
  // when no face can be opened. A failure is not cached and is tried again next time. The pointer
  // is good only until the next Get, which may empty the cache.
  FontFace* Get(const ui::Font& font, int ppi) {
    const int pixels = std::clamp(font.PixelHeight(ppi), 1, 4096);
    const ui::FontStyles style = font.style & (ui::fsBold | ui::fsItalic | ui::fsUnderline | ui::fsStrikeOut);
    std::string key = font.name;
    // The separator keeps a name ending in digits from running into the size. Colour is left out
    // of the key, so text in different colours shares one entry.
    key += '\0';
    key += std::to_string(pixels);
    key += '/';
    key += std::to_string(style);
    key += '/';
    key += std::to_string(static_cast<int>(font.pitch));
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second.get();
    // Bounds memory by dropping the whole cache once it holds more than 64 fonts, with their faces
    // and glyphs.
    if (fonts.size() > 64) fonts.clear();

    auto f = std::make_unique<FontFace>();
    auto [family, stretch] = Family(font.name);
    f->pixelSize = pixels;
    f->stretch = stretch;
    f->bold = (style & ui::fsBold) != 0;
    f->italic = (style & ui::fsItalic) != 0;
    f->style = style;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixels);
    FcPatternAddInteger(p, FC_WEIGHT, f->bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, f->italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(p, FC_WIDTH, stretch);
    if (font.pitch == ui::FontPitch::Fixed) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    // Both substitutions must come before matching, as fontconfig requires. The prepared pattern
    // is then kept, so that the later fallback sort starts from the same request.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    f->pattern = p;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    if (match != nullptr) {
      if (auto sized = Open(match, *f)) {
        f->faces.push_back(std::move(sized));
        f->fallbackLoaded.push_back(-1);
      }
      FcPatternDestroy(match);
    }
    // LineMetrics reads faces[0], so an empty list has to end here. The pattern is freed with f.
    if (f->faces.empty()) return nullptr;
    LineMetrics(*f);
    return (fonts[key] = std::move(f)).get();
  }

  // The face and glyph that draw a character: the main face's, or the first
  // fallback's whose character set has it.
  Glyph& GlyphFor(FontFace& f, char32_t c) {
    // The reference returned stays good as long as the FontFace does, so callers may hold it while
    // they resolve further characters.
    auto it = f.glyphs.find(c);
    if (it != f.glyphs.end()) return it->second;
    Glyph g;
    g.face = f.faces[0].get();
    g.index = FT_Get_Char_Index(g.face->face, c);
    // Control characters do not search the fallbacks; they keep whatever the main face gives,
    // glyph 0 if it has none. Other characters found nowhere also end as the main face's glyph 0.
    if (g.index == 0 && c >= 0x20) {
      if (f.fallbacks == nullptr) {
        FcResult result = FcResultNoMatch;
        // Sorting all fonts is slow, so it waits for the first missing character. FcTrue drops
        // fonts that add no characters to those before them.
        f.fallbacks = FcFontSort(nullptr, f.pattern, FcTrue, nullptr, &result);
      }
      for (int i = 0; f.fallbacks != nullptr && i < f.fallbacks->nfont; ++i) {
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(f.fallbacks->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
            FcCharSetHasChar(chars, c) == FcFalse)
          continue;
        // A fallback opened for an earlier character is reused, which also lets two characters
        // from it be kerned together.
        auto loaded = std::find(f.fallbackLoaded.begin(), f.fallbackLoaded.end(), i);
        SizedFace* face = nullptr;
        if (loaded != f.fallbackLoaded.end()) {
          face = f.faces[static_cast<size_t>(loaded - f.fallbackLoaded.begin())].get();
        } else if (auto sized = Open(f.fallbacks->fonts[i], f)) {
          face = sized.get();
          f.faces.push_back(std::move(sized));
          f.fallbackLoaded.push_back(i);
        }
        if (face == nullptr) continue;
        FT_UInt index = FT_Get_Char_Index(face->face, c);
        // The font's character set comes from fontconfig and is checked against the face's own
        // character map before the glyph is accepted.
        if (index == 0) continue;
        g.face = face;
        g.index = index;
        break;
      }
    }
    // Advances unhinted, as light hinting leaves them: the outline's width at
    // this size, kept to 1/64 pixel.
    if (FT_Load_Glyph(g.face->face, g.index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 ||
        FT_Load_Glyph(g.face->face, g.index, FT_LOAD_DEFAULT) == 0) {
      FT_GlyphSlot slot = g.face->face->glyph;
      // linearHoriAdvance is in 16.16 pixels, so dropping ten bits leaves 26.6: 8.3125 pixels goes
      // from 544768 to 532. If both loads fail the advance stays 0.
      g.advance = FT_IS_SCALABLE(g.face->face) ? static_cast<int32_t>(slot->linearHoriAdvance >> 10)
                                               : static_cast<int32_t>(slot->advance.x);
    }
    return f.glyphs.emplace(c, std::move(g)).first->second;
  }

  // The glyph's greyscale coverage, drawn once.
  void Render(Glyph& g) {
    if (g.rendered) return;
    // Set before the work, so a glyph that fails is not tried again at each paint; it stays empty
    // and draws nothing.
    g.rendered = true;
    FT_Face face = g.face->face;
    if (g.face->oblique) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      // The transform takes effect while a glyph loads, so it is set first. It stays on the face,
      // which other glyphs share, and is therefore removed below even when loading failed.
      FT_Set_Transform(face, &shear, nullptr);
    }
    FT_Error error = FT_Load_Glyph(face, g.index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
    if (error != 0) error = FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT);
    if (g.face->oblique) FT_Set_Transform(face, nullptr, nullptr);
    if (error != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (g.face->embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // A twenty-fourth of the em: at 24 pixels the strength is 64, one pixel. Moving back by half
      // of it spreads the extra weight to both sides.
      FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
      FT_Outline_Embolden(&slot->outline, strength);
      FT_Outline_Translate(&slot->outline, -strength / 2, -strength / 2);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
    for (int y = 0; y < g.rows; ++y) {
      // Rows are stepped by the pitch in bytes, which may include padding and, for one-bit
      // bitmaps, is smaller than the width. There, pixel 10 is bit 0x20 of byte 1. For colour
      // bitmaps only the alpha is taken, so they come out in the text colour.
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < g.width; ++x) {
        uint8_t v = 0;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          v = row[x];
        else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          v = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
        else if (bm.pixel_mode == FT_PIXEL_MODE_BGRA)
          v = row[x * 4 + 3];
        g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] = v;
      }
    }
  }

  // Lays a line out: each glyph with its pen position in 26.6 from 0, the
  // advances kerned between neighbours of one face. Gives the width.
  template <class Place>
  int64_t Layout(FontFace& f, std::string_view utf8, Place place) {
    int64_t pen = 0;
    const Glyph* before = nullptr;
    for (size_t i = 0; i < utf8.size();) {
      Glyph& g = GlyphFor(f, NextCodePoint(utf8, i));
      // Glyph indices mean something only within their own face, so a change of face breaks the
      // kerning. The adjustment moves the pen before the glyph is placed.
      if (before != nullptr && before->face == g.face) pen += g.face->Kern(before->index, g.index);
      place(g, pen);
      pen += g.advance;
      before = &g;
    }
    return pen;
  }
  // Uses the same layout as painting, so the measured width is the one the caption is centred by.
  int64_t Advance(FontFace& f, std::string_view utf8) {
    return Layout(f, utf8, [](Glyph&, int64_t) {});
  }
};

Fonts::Fonts(const ui::ProgramIdentity& identity) : impl_(std::make_unique<Impl>()) {
  FcInit();
  // Without FreeType the object still works: Measure then gives an empty extent and PaintFace
  // leaves out the captions.
  if (FT_Init_FreeType(&impl_->ft) != 0) impl_->ft = nullptr;
  for (const ui::FontSubstitution& s : identity.fonts) {
    // A family listed twice gathers the substitutes of both entries, and the later stretch wins.
    Impl::Substitute& entry = impl_->table[std::string(s.family)];
    for (std::string_view name : s.substitutes) entry.names.emplace_back(name);
    entry.stretch = s.stretch;
  }
}

Fonts::~Fonts() = default;

ui::TextExtent Fonts::Measure(const ui::Font& font, int ppi, std::string_view utf8) {
  if (impl_->ft == nullptr) return {};
  FontFace* f = impl_->Get(font, ppi);
  if (f == nullptr) return {};
  // Rounded once for the whole line, so the fractions of the single advances add up instead of
  // being lost glyph by glyph.
  return {Round64(impl_->Advance(*f, utf8)), f->ascent + f->descent};
}

namespace {

// Draws into the part of the image inside a clip rectangle.
class Canvas {
 public:
  Canvas(Image& image, ui::Rect clip) : image_(image) { SetClip(clip); }
  void SetClip(ui::Rect r) {
    // Limiting the clip to the image is what keeps At, which checks nothing, within the pixels;
    // both Fill and Blend stay inside clip_.
    clip_ = {std::max(0, r.left), std::max(0, r.top), std::min(image_.width, r.right),
             std::min(image_.height, r.bottom)};
  }
  void Fill(ui::Rect r, uint32_t rgb) {
    for (int y = std::max(r.top, clip_.top); y < std::min(r.bottom, clip_.bottom); ++y)
      for (int x = std::max(r.left, clip_.left); x < std::min(r.right, clip_.right); ++x) At(x, y) = rgb;
  }
  // Blends rgb over what is there by coverage 0..255.
  void Blend(int x, int y, uint32_t rgb, uint32_t alpha) {
    if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom || alpha == 0) return;
    uint32_t& p = At(x, y);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      uint32_t a = rgb >> shift & 0xFFu;
      uint32_t b = p >> shift & 0xFFu;
      // Adding 127 rounds to the nearest step. Ink 0 over 200 at coverage 64 gives (200 * 191 +
      // 127) / 255 = 150; coverage 255 gives the ink exactly.
      out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    p = out;
  }

 private:
  uint32_t& At(int x, int y) {
    return image_.pixels[static_cast<size_t>(y) * static_cast<size_t>(image_.width) + static_cast<size_t>(x)];
  }
  Image& image_;
  ui::Rect clip_;
};

ui::Rect Inset(ui::Rect r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Light along the top and left, dark along the bottom and right, width
// pixels deep; swapped when lowered.
void DrawBevel(Canvas& c, ui::Rect r, int width, bool raised, const Palette& palette) {
  uint32_t light = palette.Rgb(ui::clBtnHighlight);
  uint32_t dark = palette.Rgb(ui::clBtnShadow);
  if (!raised) std::swap(light, dark);
  // Each pass draws one ring and shrinks the rectangle by a pixel; it stops early when a rectangle
  // too small for the width has been used up.
  for (int i = 0; i < width && r.right - r.left > 1 && r.bottom - r.top > 1; ++i) {
    c.Fill({r.left, r.top, r.right - 1, r.top + 1}, light);
    c.Fill({r.left, r.top, r.left + 1, r.bottom - 1}, light);
    // The dark lines run the full length and the light ones stop a pixel short, so the top right
    // and bottom left corners are dark on a raised bevel.
    c.Fill({r.left, r.bottom - 1, r.right, r.bottom}, dark);
    c.Fill({r.right - 1, r.top, r.right, r.bottom}, dark);
    r = Inset(r, 1);
  }
}

}  // namespace

// Paints from back to front: background, frame line, then panels in the order of Controls(), later
// ones over earlier ones. full is the whole window, frame included; whatever lies outside the
// image is clipped. Controls that are not panels are skipped.
void PaintFace(Image& image, ui::Form& form, const Palette& palette, Fonts& fonts, int ppi, ui::Size full) {
  const ui::Rect all{0, 0, full.width, full.height};
  Canvas canvas(image, all);
  canvas.Fill(all, palette.Rgb(form.GetColor()));
  const int frame = form.FrameWidth();
  if (frame > 0) {
    const uint32_t line = palette.Rgb(ui::clWindowFrame);
    canvas.Fill({0, 0, full.width, 1}, line);
    canvas.Fill({0, full.height - 1, full.width, full.height}, line);
    canvas.Fill({0, 0, 1, full.height}, line);
    canvas.Fill({full.width - 1, 0, full.width, full.height}, line);
  }
  const ui::Rect client = Inset(all, frame);
  const ui::Font& font = form.GetFont();
  const uint32_t ink = palette.Rgb(font.color);
  Fonts::Impl& fi = *fonts.impl_;
  // One lookup serves the whole paint, as captions use the form's font and ink. No other Get may
  // run while face is in use, since that could free it.
  FontFace* face = fi.ft == nullptr ? nullptr : fi.Get(font, ppi);
  for (ui::Control* c : form.Controls()) {
    auto* panel = dynamic_cast<ui::Panel*>(c);
    if (panel == nullptr) continue;
    // A client-aligned panel fills the area inside the frame, whatever its own bounds say; others
    // are placed from that area's top left corner.
    const ui::Rect r = panel->align == ui::Align::Client
                           ? client
                           : ui::Rect{client.left + c->left, client.top + c->top, client.left + c->left + c->width,
                                      client.top + c->top + c->height};
    // The previous panel's caption narrowed the clip; without this reset the next bevel would be
    // cut to that panel.
    canvas.SetClip(all);
    if (panel->BevelOuter() != ui::Bevel::None)
      DrawBevel(canvas, r, panel->bevelWidth, panel->BevelOuter() == ui::Bevel::Raised, palette);
    std::string_view text = panel->Caption();
    if (face == nullptr || text.empty()) continue;
    canvas.SetClip({std::max(r.left, all.left), std::max(r.top, all.top), std::min(r.right, all.right),
                    std::min(r.bottom, all.bottom)});
    // Centred on one line: the line's box in the middle of the rectangle,
    // the baseline at its ascent.
    const int64_t width = fi.Advance(*face, text);
    // In 26.6: a panel from 10 to 110 with text 2560 wide gives 640 + (6400 - 2560) / 2 = 2560, so
    // the text starts at pixel 40. Text wider than the panel sticks out equally on both sides and
    // is clipped.
    const int64_t x0 = int64_t{r.left} * 64 + (int64_t{r.right - r.left} * 64 - width) / 2;
    // In a panel 25 high with ascent 15 and descent 4, 3 pixels are left above the line and the
    // baseline falls at 18.
    const int baseline = r.top + (r.bottom - r.top - (face->ascent + face->descent)) / 2 + face->ascent;
    fi.Layout(*face, text, [&](Glyph& g, int64_t at) {
      fi.Render(g);
      // The pen is rounded only after start and offset are added, so each glyph is at most half a
      // pixel off and the errors do not pile up along the line.
      const int gx = Round64(x0 + at) + g.left;
      const int gy = baseline - g.top;
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
          canvas.Blend(gx + x, gy + y, ink,
                       g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)]);
    });
    const int left = static_cast<int>(x0 >> 6);
    const int right = static_cast<int>((x0 + width) >> 6);
    // Lines as thick as the face says, centred on their row.
    auto line = [&](int row, int thickness) {
      // A thickness of 1 or 2 starts on the row itself, 3 starts one row above it.
      const int top = row - (thickness - 1) / 2;
      canvas.Fill({left, top, right, top + thickness}, ink);
    };
    if ((face->style & ui::fsUnderline) != 0) line(baseline + face->underlinePos, face->underlineThickness);
    if ((face->style & ui::fsStrikeOut) != 0) line(baseline - face->strikePos, face->strikeThickness);
  }
}

}  // namespace platform::xcb
