#include "Math/PerlinNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mrl/FloatToInteger.h"

namespace tvk::gamemath {

namespace {

constexpr float kPi = 3.1415927f;

// Whole-number part toward zero, as an int; positions past the int range
// take its ends.
int Truncated(float x) { return mrl::FloatToInteger<int>(x); }

// persistence^exponent by repeated squaring.
float Power(float base, int exponent) {
  float result = 1.0f;
  while (exponent > 0) {
    if (exponent & 1) result *= base;
    base *= base;
    exponent >>= 1;
  }
  return result;
}

}  // namespace

float PerlinNoise::IntegerNoise(int k) {
  // Unsigned arithmetic gives the wrap-around of the signed formula without
  // undefined behaviour.
  const uint32_t key = static_cast<uint32_t>(k);
  const uint32_t n = (key << 13) ^ key;
  const uint32_t h = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return static_cast<float>(1.0 - static_cast<double>(h) / 1073741824.0);
}

float PerlinNoise::SmoothedNoise1D(float x) {
  const int k = Truncated(x);
  const int below = Truncated(x - 1.0f);
  const int above = Truncated(x + 1.0f);
  float sum = IntegerNoise(below) * 0.25f;
  sum += IntegerNoise(k) * 0.5f;
  sum += IntegerNoise(above) * 0.25f;
  return sum;
}

template <class Blend>
float PerlinNoise::SumOctaves(float persistence, int octaves, float x, Blend blend) {
  if (!std::isfinite(x)) return 0.0f;
  float total = 0.0f;
  const int bounded = std::min(octaves, kMaxOctaves);
  for (int octave = 0; octave < bounded; ++octave) {
    const float frequency = Power(2.0f, octave);
    const float amplitude = Power(persistence, octave);
    const float t = x * frequency;
    // Past the float range the later octaves only grow further.
    if (!std::isfinite(t)) break;
    // The fraction from the float itself: past the int range it is still
    // the distance to the whole number below.
    const float whole = std::trunc(t);
    const float weight = blend(t - whole);
    const float low = SmoothedNoise1D(whole);
    const float high = SmoothedNoise1D(whole + 1.0f);
    total += (high * weight + low * (1.0f - weight)) * amplitude;
  }
  return total;
}

float PerlinNoise::LinearNoise1D(float persistence, int octaves, float x) {
  return SumOctaves(persistence, octaves, x, [](float fraction) { return fraction; });
}

float PerlinNoise::CosineNoise1D(float persistence, int octaves, float x) {
  return SumOctaves(persistence, octaves, x,
                    [](float fraction) { return (1.0f - std::cos(fraction * kPi)) * 0.5f; });
}

}  // namespace tvk::gamemath
