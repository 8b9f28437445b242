#include "mrl/Random.h"

#include <random>

namespace mrl {

namespace {
std::mt19937& Generator() {
  static std::mt19937 generator(1u);
  return generator;
}
}  // namespace

void Random::Seed(uint32_t seed) { Generator().seed(seed); }

// The top 15 bits of the 32-bit output.
int Random::Next() { return static_cast<int>(Generator()() >> 17); }

}  // namespace mrl
