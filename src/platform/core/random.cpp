#include "platform/core/random.h"

#include <random>
#include <utility>

namespace zl {
namespace {
std::mt19937_64& Generator() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
}  // namespace

int Random::Range(int min, int max) {
  if (min > max) std::swap(min, max);
  // Counted in 64 bits: the span of [INT_MIN, INT_MAX] does not fit in an int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min)) + 1;
  std::uniform_int_distribution<uint64_t> pick(0, span - 1);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(pick(Generator())));
}

void Random::Seed(uint64_t seed) { Generator().seed(seed); }

}  // namespace zl
