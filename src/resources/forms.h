#pragma once
// The form descriptions of the button windows: captions, component names and
// menu items, declared once and turned into components by the forms.
#include <string_view>

namespace zorplin::res {

struct MenuItemDesc {
  std::string_view name;
  std::string_view caption;
  bool visible;
};

inline constexpr std::string_view kMainCaption = "Zorplin Main";
inline constexpr std::string_view kCloneCaption = "Zorplin Clone";
inline constexpr std::string_view kFaceText = "OK";

// Client size and position the form descriptions were designed with.
inline constexpr int kMainDesignClientWidth = 163, kMainDesignClientHeight = 119;
inline constexpr int kCloneDesignLeft = 430, kCloneDesignTop = 632;
inline constexpr int kCloneDesignClientWidth = 161, kCloneDesignClientHeight = 64;

inline constexpr MenuItemDesc kMainPopupMenu[] = {
    {"ShuffleMenu", "ｼｬｯﾌﾙ(&S)", true},
    {"AutoShuffleMenu", "自動ｼｬｯﾌﾙ(&T)", true},
    {"OptionMenu", "ｵﾌﾟｼｮﾝ(&O)...", true},
    {"AboutMenu", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", true},
    {"HelpMenu", "ﾍﾙﾌﾟ(&H)", true},
    {"Sep0", "-", true},
    {"MinimizeMenu", "全てのﾎﾞﾀﾝを隠す(&M)", true},
    {"CloseMenu", "すべて閉じる(&C)", true},
};

inline constexpr MenuItemDesc kMainTaskMenu[] = {
    {"DetectMenu", "親ﾎﾞﾀﾝを探す(&D)", false},
    {"ShuffleTaskMenu", "ｼｬｯﾌﾙ(&S)", true},
    {"AutoShuffleTaskMenu", "自動ｼｬｯﾌﾙ(&T)", true},
    {"OptionTaskMenu", "ｵﾌﾟｼｮﾝ(&O)...", true},
    {"AboutTaskMenu", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", true},
    {"HelpTaskMenu", "ﾍﾙﾌﾟ(&H)", true},
    {"Sep1", "-", true},
    {"HideTaskMenu", "全てのﾎﾞﾀﾝを隠す(&M)", true},
    {"CloseTaskMenu", "すべて閉じる(&C)", false},
};

inline constexpr MenuItemDesc kClonePopupMenu[] = {
    {"DetectMenu", "親ﾎﾞﾀﾝを探す(&D)", true},
    {"ShuffleMenu", "ｼｬｯﾌﾙ(&S)", true},
    {"AutoShuffleMenu", "自動ｼｬｯﾌﾙ(&T)", true},
    {"OptionMenu", "ｵﾌﾟｼｮﾝ(&O)...", true},
    {"AboutMenu", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", true},
    {"HelpMenu", "ﾍﾙﾌﾟ(&H)", true},
    {"Sep1", "-", true},
    {"HideMenu", "全てのﾎﾞﾀﾝを隠す(&M)", true},
    {"CloseMenu", "このﾎﾞﾀﾝを閉じる(&C)", true},
};

}  // namespace zorplin::res
