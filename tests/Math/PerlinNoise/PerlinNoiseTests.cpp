// The one-dimensional value noise behind the lights' flicker.
#include <gtest/gtest.h>

#include <cmath>

#include "Math/PerlinNoise.h"

namespace tvk::test {
namespace {

using gamemath::PerlinNoise;

TEST(PerlinNoise, TheIntegerHashWrapsAroundLikeThirtyTwoBitIntegers) {
  EXPECT_NEAR(PerlinNoise::IntegerNoise(0), 1.0 - 1376312589.0 / 1073741824.0, 1e-7);
  for (int k : {-2147483647 - 1, -7, 1, 57, 2147483647}) {
    const float value = PerlinNoise::IntegerNoise(k);
    EXPECT_GT(value, -1.0f) << k;
    EXPECT_LE(value, 1.0f) << k;
  }
}

TEST(PerlinNoise, SmoothingTruncatesTowardZero) {
  EXPECT_EQ(PerlinNoise::SmoothedNoise1D(0.3f), PerlinNoise::SmoothedNoise1D(0.9f));
  const float expected =
      PerlinNoise::IntegerNoise(-1) * 0.25f + PerlinNoise::IntegerNoise(0) * 0.5f + PerlinNoise::IntegerNoise(1) * 0.25f;
  EXPECT_FLOAT_EQ(PerlinNoise::SmoothedNoise1D(0.0f), expected);
}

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
    EXPECT_NEAR(PerlinNoise::CosineNoise1D(0.5f, 1, x + 0.25f), high * weight + low * (1 - weight), 1e-6f) << x;
  }
}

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

}  // namespace
}  // namespace tvk::test
