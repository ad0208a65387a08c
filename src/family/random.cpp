#include "family/random.h"

namespace zorplin {

Random& Generator() {
  static Random g;
  return g;
}

int32_t RandomBelow(int32_t n) {
  if (n == 0) return 0;
  return Generator().Draw() % n;
}

}  // namespace zorplin
