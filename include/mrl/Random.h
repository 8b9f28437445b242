#pragma once
#include <cstdint>

namespace mrl {

// The process-wide random generator: integers 0 to MAX. Callers draw
// Next() / 32767.0 for a fraction and Next() % n for a choice. Unseeded it
// starts as if seeded with 1, so runs repeat until the program seeds it.
class Random {
 public:
  static constexpr int MAX = 32767;

  static void Seed(uint32_t seed);
  static int Next();
};

}  // namespace mrl
