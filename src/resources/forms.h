#pragma once
// The form descriptions of the button windows: captions, sizes and the menu
// items' texts, each declared once.
#include <string_view>

namespace zorplin::res {

inline constexpr std::string_view kMainCaption = "Zorplin Main";
inline constexpr std::string_view kCloneCaption = "Zorplin Clone";
inline constexpr std::string_view kFaceText = "OK";

// Client size and position the form descriptions were designed with.
inline constexpr int kMainDesignClientWidth = 163, kMainDesignClientHeight = 119;
inline constexpr int kCloneDesignLeft = 430, kCloneDesignTop = 632;
inline constexpr int kCloneDesignClientWidth = 161, kCloneDesignClientHeight = 64;

// The menu items' captions; the menus that offer them are tables of the
// forms that own them (family/main_form.cpp, family/clone_form.cpp).
inline constexpr std::string_view kShuffleItem = "ｼｬｯﾌﾙ(&S)";
inline constexpr std::string_view kAutoShuffleItem = "自動ｼｬｯﾌﾙ(&T)";
inline constexpr std::string_view kOptionItem = "ｵﾌﾟｼｮﾝ(&O)...";
inline constexpr std::string_view kAboutItem = "ﾊﾞｰｼﾞｮﾝ情報(&A)...";
inline constexpr std::string_view kHelpItem = "ﾍﾙﾌﾟ(&H)";
inline constexpr std::string_view kSeparatorItem = "-";
inline constexpr std::string_view kHideAllItem = "全てのﾎﾞﾀﾝを隠す(&M)";
inline constexpr std::string_view kCloseAllItem = "すべて閉じる(&C)";
inline constexpr std::string_view kCloseThisItem = "このﾎﾞﾀﾝを閉じる(&C)";
inline constexpr std::string_view kDetectItem = "親ﾎﾞﾀﾝを探す(&D)";

}  // namespace zorplin::res
