// The one-dimensional value noise behind the lights' flicker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Math/PerlinNoise.h"

namespace tvk::test {
namespace {

using gamemath::PerlinNoise;

// IntegerNoise(0) is pinned to an exact value, and every k here, the int extremes included, must
// land in (-1, 1].
TEST(PerlinNoise, TheIntegerHashWrapsAroundLikeThirtyTwoBitIntegers) {
  EXPECT_NEAR(PerlinNoise::IntegerNoise(0), 1.0 - 1376312589.0 / 1073741824.0, 1e-7);
  for (int k : {-2147483647 - 1, -7, 1, 57, 2147483647}) {
    const float value = PerlinNoise::IntegerNoise(k);
    EXPECT_GT(value, -1.0f) << k;
    EXPECT_LE(value, 1.0f) << k;
  }
}

// The position is cut to a whole number first, so 0.3 and 0.9 both use 0, which is weighed as a
// quarter of each neighbour plus half of itself.
TEST(PerlinNoise, SmoothingTruncatesTowardZero) {
  EXPECT_EQ(PerlinNoise::SmoothedNoise1D(0.3f), PerlinNoise::SmoothedNoise1D(0.9f));
  const float expected =
      PerlinNoise::IntegerNoise(-1) * 0.25f + PerlinNoise::IntegerNoise(0) * 0.5f + PerlinNoise::IntegerNoise(1) * 0.25f;
  EXPECT_FLOAT_EQ(PerlinNoise::SmoothedNoise1D(0.0f), expected);
}

// One octave at persistence 0.5 blends the samples at floor(x) and floor(x) + 1. The weight is 0
// at a whole x and 1/2 halfway for both blends, since (1 − cos(π/2)) / 2 is 1/2.
TEST(PerlinNoise, OneOctaveInterpolatesBetweenWholePositions) {
  for (float x : {0.0f, 3.0f, 41.0f}) {
    const float low = PerlinNoise::SmoothedNoise1D(x);
    const float high = PerlinNoise::SmoothedNoise1D(x + 1.0f);
    EXPECT_FLOAT_EQ(PerlinNoise::LinearNoise1D(0.5f, 1, x), low) << x;
    EXPECT_FLOAT_EQ(PerlinNoise::CosineNoise1D(0.5f, 1, x), low) << x;
    EXPECT_NEAR(PerlinNoise::LinearNoise1D(0.5f, 1, x + 0.5f), (low + high) / 2, 1e-6f) << x;
    EXPECT_NEAR(PerlinNoise::CosineNoise1D(0.5f, 1, x + 0.5f), (low + high) / 2, 1e-6f) << x;
    // A quarter of the way the cosine weight is (1 − cos(π/4)) / 2, not 1/4.
    const float weight = (1.0f - std::cos(0.25f * 3.1415927f)) * 0.5f;
    // (1 − 0.7071) / 2 ≈ 0.146, so the cosine blend stays nearer low than a linear blend would.
    EXPECT_NEAR(PerlinNoise::CosineNoise1D(0.5f, 1, x + 0.25f), high * weight + low * (1 - weight), 1e-6f) << x;
  }
}

// Octave i reads x · 2^i at amplitude 0.5^i, so three octaves weigh 1, 0.5 and 0.25; a count of
// zero or below adds nothing.
TEST(PerlinNoise, OctavesAddAtDoubledFrequencyAndScaledAmplitude) {
  const float x = 12.375f;
  float expected = 0.0f;
  for (int octave = 0; octave < 3; ++octave)
    expected += PerlinNoise::LinearNoise1D(1.0f, 1, x * std::pow(2.0f, octave)) * std::pow(0.5f, octave);
  EXPECT_NEAR(PerlinNoise::LinearNoise1D(0.5f, 3, x), expected, 1e-6f);
  for (int octaves : {0, -3}) {
    EXPECT_EQ(PerlinNoise::LinearNoise1D(0.5f, octaves, x), 0.0f);
    EXPECT_EQ(PerlinNoise::CosineNoise1D(0.5f, octaves, x), 0.0f);
  }
}

// Positions and counts from files and scripts: x * 2^octave past the int
// range takes its ends, the octaves stop at kMaxOctaves, and a position
// that is not finite has no noise.
TEST(PerlinNoise, HugePositionsAndOctaveCountsGiveFiniteNoiseInBoundedTime) {
  const int most = std::numeric_limits<int>::max();
  for (float x : {3e9f, -3e9f, 0.3f, 1e38f}) {
    for (int octaves : {1, 22, 40, most}) {
      for (float noise : {PerlinNoise::LinearNoise1D(0.5f, octaves, x), PerlinNoise::CosineNoise1D(0.5f, octaves, x)}) {
        EXPECT_TRUE(std::isfinite(noise)) << x << " " << octaves;
        // Each sample is a weighted mean of values in (-1, 1], and the amplitudes 1 + 0.5 + 0.25 +
        // … stay below 2.
        EXPECT_LE(std::fabs(noise), 2.0f) << x << " " << octaves;
      }
    }
  }
  // An octave count of int max matches the kMaxOctaves result, so the loop stops at the cap; 20
  // and 19 differ, so the cap lets at least 20 octaves through.
  EXPECT_EQ(PerlinNoise::CosineNoise1D(0.9f, most, 0.3f),
            PerlinNoise::CosineNoise1D(0.9f, PerlinNoise::kMaxOctaves, 0.3f));
  EXPECT_NE(PerlinNoise::CosineNoise1D(0.9f, 20, 0.3f), PerlinNoise::CosineNoise1D(0.9f, 19, 0.3f));
  for (float x : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(PerlinNoise::LinearNoise1D(0.5f, 3, x), 0.0f) << x;
}

}  // namespace
}  // namespace tvk::test
