#include "resources/hand_cursor.h"

namespace zorplin::res {

namespace {

// 'X' black outline, 'o' white fill, '.' transparent; 32 columns each.
constexpr const char* kRows[32] = {
    "................................",  // 0
    ".......XX.......................",  // 1: the fingertip, hot spot at column 7
    "......XooX......................", "......XooX......................", "......XooX......................",
    "......XooX......................", "......XooXXX....................", "......XooXooXXX.................",
    "......XooXooXooXX...............", "......XooXooXooXoX..............",
    "..XX..XooXooXooXooX.............",  // 10: the thumb's tip
    "..XoX.XooXooXooXooX.............", "..XooXXoooooooooooX.............", "..XoooXoooooooooooX.............",
    "...XooooooooooooooX.............", "...XooooooooooooooX.............", "....XoooooooooooooX.............",
    "....XoooooooooooooX.............", ".....XooooooooooooX.............", ".....XooooooooooooX.............",
    "......XoooooooooooX.............", "......XoooooooooooX.............",
    "......XXXXXXXXXXXXX.............",  // 22: the cuff
    "......XoooooooooooX.............", "......XoooooooooooX.............", "......XoooooooooooX.............",
    "......XXXXXXXXXXXXX.............",  // 26
    "................................", "................................", "................................",
    "................................", "................................",
};

}  // namespace

const ui::CursorImage kHandPoint{32, 32, 7, 1, kRows};

}  // namespace zorplin::res
