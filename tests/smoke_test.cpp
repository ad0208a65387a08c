#include "tests/fixture.h"

namespace zorplin::testing {

TEST_F(Family, StartsFittedAndPlaced) {
  TMainForm& p = Start();
  EXPECT_EQ(p.Width(), 50);
  EXPECT_EQ(p.Height(), 25);
  desk.Click(p);
  EXPECT_EQ(p.CloneCount(), 1u);
}

}  // namespace zorplin::testing
