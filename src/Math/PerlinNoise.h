#pragma once
// One-dimensional value noise: an integer hash smoothed with its two
// neighbours and interpolated between whole positions, summed over octaves
// (octave i at frequency 2^i with amplitude persistence^i). Lights flicker
// through it. Stateless: no tables, no allocation.

namespace tvk::gamemath {

class PerlinNoise {
 public:
  // The most octaves summed; a larger count (from a file or a script)
  // counts as this many. Further octaves would add nothing a float can
  // show: at frequency 2^32 a position of magnitude 1/256 or more has no
  // fraction left.
  static constexpr int kMaxOctaves = 32;

  // The hash of a whole number, a value in (−1, 1]; 32-bit wrap-around.
  static float IntegerNoise(int k);
  // The hash at trunc(x) weighted 0.5, its neighbours trunc(x ∓ 1) 0.25 each.
  static float SmoothedNoise1D(float x);
  // The octave sum with linear interpolation; 0 for octaves below 1 and
  // for a position that is not finite. Positions that pass the int range
  // (x * 2^octave of 2^31 or more) take its ends.
  static float LinearNoise1D(float persistence, int octaves, float x);
  // The same with cosine interpolation, which has no kinks at whole numbers.
  static float CosineNoise1D(float persistence, int octaves, float x);

 private:
  template <class Blend>
  static float SumOctaves(float persistence, int octaves, float x, Blend blend);
};

}  // namespace tvk::gamemath
