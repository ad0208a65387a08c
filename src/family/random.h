#pragma once
#include <cstdint>

namespace zorplin {

// The program's one seedable generator. Only placement and the random size
// extra draw from it, so its sequence is part of where windows go.
class Random {
 public:
  void Seed(uint32_t seed) { state_ = seed; }
  // The next value, 0 to 2147483647.
  int32_t Draw() {
    state_ = state_ * 0x0000015A00004E35ull + 1;
    return static_cast<int32_t>((state_ >> 32) & 0x7FFFFFFF);
  }
  uint64_t State() const { return state_; }

 private:
  uint64_t state_ = 0;
};

Random& Generator();

// 0 for n = 0 without drawing; otherwise one draw modulo n, truncated, so the
// result lies in 0 to |n| - 1 also for negative n.
int32_t RandomBelow(int32_t n);

// Wrapping 32-bit arithmetic, as the geometry rules are written for.
constexpr int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace zorplin
