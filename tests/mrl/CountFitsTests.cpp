// The shared check of counts read from files against the bytes that follow.
#include <gtest/gtest.h>

#include <cstdint>

#include "mrl/CountFits.h"

namespace {

struct CountCase {
  std::uint64_t count, bytesEach, bytesLeft, limit;
  bool fits;
};

TEST(CountFits, CountsFitTheBytesLeftAndTheLimitWithoutOverflow) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  const CountCase cases[] = {
      {0, 4, 0, kMax, true},                  // nothing asked
      {5, 4, 20, kMax, true},                 // exactly the bytes left
      {5, 4, 19, kMax, false},                // one byte short
      {1ull << 62, 4, 0, kMax, false},        // count × 4 wraps to 0 in 64 bits
      {kMax, kMax, kMax, kMax, false},        // the product is never formed
      {1, kMax, kMax, kMax, true},
      {10, 1, 100, 9, false},                 // above the limit, though the bytes are there
      {10, 0, 0, 10, true},                   // size 0: the limit alone
      {11, 0, 0, 10, false},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(mrl::CountFits(c.count, c.bytesEach, c.bytesLeft, c.limit), c.fits)
        << c.count << " x " << c.bytesEach << " in " << c.bytesLeft << ", limit " << c.limit;
  }
}

}  // namespace
