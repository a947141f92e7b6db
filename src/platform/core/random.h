#pragma once
// Random integers for game code. One process-wide generator; the program seeds it at start
// (--seed, or a fresh seed that the summary names) so that any run can be replayed.
// Unseeded, it starts from the system's entropy source.
#include <cstdint>

namespace zl {

class Random {
 public:
  // A uniformly drawn integer in [min, max], both ends included. The ends may come in either
  // order: Range(5, 1) draws from 1 to 5.
  static int Range(int min, int max);
  static void Seed(uint64_t seed);
};

}  // namespace zl
