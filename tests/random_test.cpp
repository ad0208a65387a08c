/*
 * Checks the random generator against tables of precomputed values, both its raw draws and the
 * draws reduced to a bound. The draw test uses a local generator and compares its 64-bit state as
 * well as its results. The bound tests go through RandomBelow, which draws from the generator that
 * Generator() returns; its state lasts between calls, so they seed it before they draw.
 */
#include "family/random.h"

#include <gtest/gtest.h>

namespace zorplin {
namespace {

// Expected values: tests/vectors/geometry_vectors.py, section RandomTest.Draws.
struct DrawCase {
  uint32_t seed;
  int32_t draws[3];
  uint64_t stateAfterFirst;
};

constexpr DrawCase kDraws[] = {
    {0u, {0, 346, 13854878}, 0x0000000000000001ull},
    {1u, {346, 13854878, 1621890440}, 0x0000015A00004E36ull},
    {2u, {692, 27709410, 1082442355}, 0x000002B400009C6Bull},
    {1062u, {367452, 1828611541, 498122112}, 0x00059B5C01446FDFull},
    {2147483647u, {9664, 186566034, 1667083130}, 0x000025C07FFFB1CCull},
    {4294967295u, {19674, 386986254, 633379648}, 0x00004CDAFFFFB1CCull},
};

TEST(RandomTest, DrawsFollowTheGeneratorFromEverySeed) {
  for (const DrawCase& c : kDraws) {
    SCOPED_TRACE(c.seed);
    Random g;
    // Whatever came before, a seeding starts the sequence afresh.
    g.Seed(99);
    g.Draw();
    g.Seed(c.seed);
    EXPECT_EQ(g.State(), uint64_t(c.seed));
    EXPECT_EQ(g.Draw(), c.draws[0]);
    EXPECT_EQ(g.State(), c.stateAfterFirst);
    EXPECT_EQ(g.Draw(), c.draws[1]);
    EXPECT_EQ(g.Draw(), c.draws[2]);
  }
}

// Expected values: tests/vectors/geometry_vectors.py, section RandomTest.Below.
// The state afterwards shows whether a draw was made: n = 0 leaves the seed.
struct BelowCase {
  uint32_t seed;
  int32_t n;
  int32_t result;
  uint64_t stateAfter;
};

// The first draw from seed 5 is 1730, the upper half 0x6C2 of the state after it. 1730 % 974 is
// 756, and both 1730 % 7 and 1730 % -7 are 1, because a C++ remainder takes the sign of the
// dividend.
constexpr BelowCase kBelow[] = {
    {5u, 0, 0, 0x0000000000000005ull},
    {5u, 1, 0, 0x000006C20001870Aull},
    {5u, 7, 1, 0x000006C20001870Aull},
    {5u, -7, 1, 0x000006C20001870Aull},
    {5u, 974, 756, 0x000006C20001870Aull},
    {77u, -2147483647 - 1, 26642, 0x00006812001785F2ull},
    {77u, 2147483647, 26642, 0x00006812001785F2ull},
    {77u, -1, 0, 0x00006812001785F2ull},
    {1234u, 713, 590, 0x000683D40178FB7Bull},
};

TEST(RandomTest, BelowTakesTheTruncatingRemainderOfOneDraw) {
  for (const BelowCase& c : kBelow) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " n " << c.n);
    Generator().Seed(c.seed);
    EXPECT_EQ(RandomBelow(c.n), c.result);
    EXPECT_EQ(Generator().State(), c.stateAfter);
  }
}

TEST(RandomTest, BelowANegativeBoundStaysInsideItsMagnitude) {
  Generator().Seed(3);
  for (int i = 0; i < 200; ++i) {
    int32_t r = RandomBelow(-7);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 6);
  }
}

}  // namespace
}  // namespace zorplin
