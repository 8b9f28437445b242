// The checked float-to-integer conversion that every float from a file or a
// script goes through before it becomes an integer.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "mrl/FloatToInteger.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fractions are cut toward zero and values outside the type's range are clamped to its nearest
// end. For example, -2.9 gives -2 as int32 but 0 as uint32, and 2147483648.0 clamps to the int32
// maximum yet fits uint32 exactly.
TEST(FloatToInteger, TruncatesTowardZeroAndSaturatesAtTheTypesRange) {
  struct Case {
    double value;
    std::int32_t int32;
    std::uint32_t uint32;
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::uint32_t kUMax = std::numeric_limits<std::uint32_t>::max();
  // Infinities clamp like any large value: +inf gives each type's maximum and -inf gives its
  // minimum.
  for (const Case& c : {Case{2.9, 2, 2u}, Case{-2.9, -2, 0u}, Case{2147483647.0, kMax, 2147483647u},
                        Case{2147483648.0, kMax, 2147483648u}, Case{-2147483648.0, kMin, 0u},
                        Case{-3e9, kMin, 0u}, Case{3e9, kMax, 3000000000u}, Case{4294967295.0, kMax, kUMax},
                        Case{1e300, kMax, kUMax}, Case{kInf, kMax, kUMax}, Case{-kInf, kMin, 0u}}) {
    EXPECT_EQ(mrl::FloatToInteger<std::int32_t>(c.value), c.int32) << c.value;
    EXPECT_EQ(mrl::FloatToInteger<std::uint32_t>(c.value), c.uint32) << c.value;
  }
  // 3e9 is exact as a float, so int64 holds it unchanged. For uint8, 300 clamps to 255.
  EXPECT_EQ(mrl::FloatToInteger<std::int64_t>(3e9f), 3000000000);
  EXPECT_EQ(mrl::FloatToInteger<std::int64_t>(1e30f), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(mrl::FloatToInteger<std::uint8_t>(300.0f), 255);
}

TEST(FloatToInteger, NaNGivesTheValueAskedForOrZero) {
  // With no value given, NaN becomes 0; otherwise it becomes the value passed second.
  EXPECT_EQ(mrl::FloatToInteger<int>(kNaN), 0);
  EXPECT_EQ(mrl::FloatToInteger<int>(kNaN, std::numeric_limits<int>::min()), std::numeric_limits<int>::min());
}

}  // namespace
