#pragma once
// The form descriptions of the Options and About dialogs: one row per
// control (name, kind, container, place at 120 pixels per inch, tab order,
// text), in the order the controls are made, which is also their stacking.
#include <string_view>

#include "ui/controls.h"

namespace zorplin::res {

using K = ui::ControlKind;

inline constexpr std::string_view kOptionCaption = "Option";
inline constexpr int kOptionClientWidth = 287, kOptionClientHeight = 323;
inline constexpr int kOptionHelpContext = 6;

inline constexpr ui::ControlDesc kOptionLayout[] = {
    {"ButtonGroupBox", K::GroupBox, "", 4, 4, 277, 73, 0, "ボタンの文字と色"},
    {"EditPanel", K::Panel, "ButtonGroupBox", 6, 23, 181, 38, 0, ""},
    {"TextMemo", K::Memo, "EditPanel", 4, 4, 169, 26, 0, ""},
    {"ColorButton", K::Button, "ButtonGroupBox", 191, 13, 79, 25, 1, "ボタンの色"},
    {"FontButton", K::Button, "ButtonGroupBox", 191, 41, 79, 25, 2, "フォント"},
    {"SizeGroupBox", K::GroupBox, "", 4, 80, 277, 89, 1, "ボタンのサイズ"},
    {"TextSizeRadioButton", K::RadioButton, "SizeGroupBox", 16, 19, 165, 17, 0, "文字サイズに合わせる"},
    {"SizeXYRadioButton", K::RadioButton, "SizeGroupBox", 16, 41, 113, 17, 1, "サイズ指定"},
    {"RandomRadioButton", K::RadioButton, "SizeGroupBox", 16, 63, 113, 17, 2, "ランダム"},
    {"YLabel", K::Label, "SizeGroupBox", 180, 28, 29, 29, -1, "縦"},
    {"YEdit", K::Edit, "SizeGroupBox", 207, 24, 41, 23, 3, "25"},
    {"YUpDown", K::UpDown, "SizeGroupBox", 248, 24, 14, 23, 4, ""},
    {"XLabel", K::Label, "SizeGroupBox", 180, 56, 29, 29, -1, "横"},
    {"XEdit", K::Edit, "SizeGroupBox", 207, 52, 41, 23, 5, "25"},
    {"XUpDown", K::UpDown, "SizeGroupBox", 248, 52, 14, 23, 6, ""},
    {"OtherGroupBox", K::GroupBox, "", 4, 172, 277, 113, 2, "その他"},
    {"IncLabel", K::Label, "OtherGroupBox", 20, 20, 239, 15, -1,
     "1クリックごとに\u3000\u3000\u3000\u3000\u3000\u3000\u3000  \u3000個増える"},
    {"IncEdit", K::Edit, "OtherGroupBox", 131, 17, 41, 23, 0, "1"},
    {"IncUpDown", K::UpDown, "OtherGroupBox", 172, 17, 14, 23, 1, ""},
    {"LeaveCheckBox", K::CheckBox, "OtherGroupBox", 20, 46, 235, 17, 2, "マウスカーソルから逃げる"},
    {"Bevel1", K::Bevel, "OtherGroupBox", 8, 69, 261, 2, -1, ""},
    {"ShuffleCheckBox", K::CheckBox, "OtherGroupBox", 20, 82, 145, 17, 3, "自動シャッフル"},
    {"ShuffleEdit", K::Edit, "OtherGroupBox", 165, 78, 41, 23, 4, "30"},
    {"ShuffleUpDown", K::UpDown, "OtherGroupBox", 206, 78, 14, 23, 5, ""},
    {"Label1", K::Label, "OtherGroupBox", 227, 82, 48, 26, -1, "秒毎"},
    {"OkButton", K::Button, "", 26, 292, 75, 25, 3, "OK"},
    {"CancelButton", K::Button, "", 106, 292, 75, 25, 4, "Cancel"},
    {"HelpButton", K::Button, "", 186, 292, 75, 25, 5, "Help"},
};

inline constexpr std::string_view kAboutCaption = "About Zorplin";
inline constexpr int kAboutClientWidth = 321, kAboutClientHeight = 232;
inline constexpr std::string_view kAboutVersion = "Zorplin Version 3.11";
inline constexpr std::string_view kCountPrefix = "現在のボタン数: ";
inline constexpr std::string_view kInfoFontName = "Comic Sans MS";
inline constexpr int kInfoFontHeight = -20;

// The maker's notice and mail address, the label's two lines.
inline constexpr std::string_view kMakerNotice = "Copyright (C) 1998/09/04 Morvak";
inline constexpr std::string_view kMakerAddress = "morvak@example.com";

inline constexpr ui::ControlDesc kAboutLayout[] = {
    {"Bevel1", K::Bevel, "", 8, 4, 306, 149, -1, ""},
    {"CountLabel", K::Label, "", 12, 121, 297, 24, -1, ""},
    {"InfoLabel", K::Label, "", 12, 12, 298, 37, -1, ""},
    {"Bevel2", K::Bevel, "", 16, 48, 289, 7, -1, ""},
    {"Bevel3", K::Bevel, "", 16, 107, 289, 7, -1, ""},
    {"CopyURLLabel", K::Custom, "", 16, 58, 289, 49, -1, ""},
    {"Help3Button", K::Button, "", 215, 163, 75, 25, 4, "Help"},
    {"OK2Button", K::Button, "", 179, 178, 75, 25, 3, "OK"},
    {"OK4Button", K::Button, "", 97, 172, 75, 25, 5, "OK"},
    {"OK3Button", K::Button, "", 29, 188, 75, 25, 6, "OK"},
    {"Help2Button", K::Button, "", 161, 192, 75, 25, 2, "Help"},
    {"OK1Button", K::Button, "", 205, 200, 75, 25, 0, "OK"},
    {"Help4Button", K::Button, "", 77, 200, 75, 25, 1, "Help"},
    {"Help1Button", K::Button, "", 17, 168, 75, 25, 7, "Help"},
};

}  // namespace zorplin::res
