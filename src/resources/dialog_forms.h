#pragma once
// The Options and About dialogs' captions, sizes and texts; their layouts are
// tables of the forms (settings/option_form.cpp, info/about_form.cpp).
#include <string_view>

#include "resources/version.h"

namespace zorplin::res {

inline constexpr std::string_view kOptionCaption = "Option";
inline constexpr int kOptionClientWidth = 287, kOptionClientHeight = 323;
inline constexpr int kOptionHelpContext = 6;

inline constexpr std::string_view kAboutCaption = "About Zorplin";
inline constexpr int kAboutClientWidth = 321, kAboutClientHeight = 232;
inline constexpr std::string_view kAboutVersion = "Zorplin Version " ZORPLIN_VERSION;
inline constexpr std::string_view kCountPrefix = "現在のボタン数: ";
inline constexpr std::string_view kInfoFontName = "Comic Sans MS";
inline constexpr int kInfoFontHeight = -20;

// The maker's notice and mail address, the label's two lines.
inline constexpr std::string_view kMakerNotice = "Copyright (C) " ZORPLIN_RELEASE_DATE " Morvak";
inline constexpr std::string_view kMakerAddress = "morvak@example.com";

}  // namespace zorplin::res
