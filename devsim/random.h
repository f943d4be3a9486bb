#pragma once
// A small seeded random generator (xoshiro256**) with integer-only helpers.
// Generated files must be byte-identical from one machine and standard library
// to the next, so nothing here uses the library's distributions or floating
// point.

#include <cstdint>

namespace devsim {

class Random {
 public:
  explicit Random(std::uint64_t seed) {
    // splitmix64 spreads any seed, even 0, over the whole state.
    for (auto& word : state_) {
      seed += 0x9E3779B97F4A7C15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // Uniform in [lo, hi] (the tiny modulo bias does not matter here).
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<std::int64_t>((Next() >> 1) % static_cast<std::uint64_t>(hi - lo + 1));
  }

  // True with probability 1/n (always for n <= 1).
  bool OneIn(std::int64_t n) { return n <= 1 || Between(0, n - 1) == 0; }

  // Bell-shaped noise in [-3a, 3a]: the sum of three uniform draws.
  std::int64_t Noise(std::int64_t a) {
    if (a <= 0) return 0;
    return Between(-a, a) + Between(-a, a) + Between(-a, a);
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

}  // namespace devsim
