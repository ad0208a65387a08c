#include "app/identity.h"

#include <string_view>

namespace zorplin {

namespace {

using namespace std::string_view_literals;

// The forms name Windows faces; these are what a Linux desktop usually has
// in their place, best first (Ume P Gothic, of the gothic's own widths, last:
// Qt draws the first it finds at the table's width, Windows measures).
constexpr std::string_view kPGothic[] = {"IPAPGothic"sv, "IPAexGothic"sv,  "Noto Sans CJK JP"sv,
                                         "VL PGothic"sv, "TakaoPGothic"sv, "Ume P Gothic"sv};
constexpr std::string_view kGothic[] = {"IPAGothic"sv, "IPAexGothic"sv, "Noto Sans Mono CJK JP"sv, "VL Gothic"sv,
                                        "TakaoGothic"sv};
constexpr std::string_view kPMincho[] = {"IPAPMincho"sv, "IPAexMincho"sv, "Noto Serif CJK JP"sv};
constexpr std::string_view kMincho[] = {"IPAMincho"sv, "IPAexMincho"sv, "Noto Serif CJK JP"sv};
constexpr std::string_view kSansSerif[] = {"DejaVu Sans"sv, "Liberation Sans"sv};
constexpr std::string_view kComic[] = {"Comic Neue"sv, "DejaVu Sans"sv};

// The proportional gothic faces draw kana and the ideographic space a tenth
// wider than the face the dialogs were laid out in, which cut "…個増える" at
// its group box's edge; at 90 per cent the layouts hold their texts.
constexpr int kPGothicStretch = 90;
// The dialogs' widest texts in that face, kana and Latin, and the room their
// layouts give them at 15 pixels high. The clones-per-press label sizes
// itself to its text and may grow to its group box: 239 in that face, and
// room for 250, so a face narrowed in whole steps of its average width need
// not come out so narrow that the field covers "個".
constexpr ui::FontSample kPGothicSamples[] = {
    {"1クリックごとに\u3000\u3000\u3000\u3000\u3000\u3000\u3000  \u3000個増える"sv, 250 * 1000 / 15},
    {"Copyright (C) 1998/09/04 Morvak"sv, 220 * 1000 / 15},
};

constexpr ui::FontSubstitution kFonts[] = {
    {"ＭＳ Ｐゴシック"sv, kPGothic, kPGothicStretch, kPGothicSamples},
    {"ＭＳ ゴシック"sv, kGothic},
    {"ＭＳ Ｐ明朝"sv, kPMincho},
    {"ＭＳ 明朝"sv, kMincho},
    {"MS Sans Serif"sv, kSansSerif},
    {"Comic Sans MS"sv, kComic},
};

// Every text of the program is Japanese.
constexpr ui::ProgramIdentity kIdentity{"zorplin"sv, "Zorplin"sv, kFonts, "ja"sv, "Japanese"sv};

}  // namespace

const ui::ProgramIdentity& Identity() { return kIdentity; }

}  // namespace zorplin
