#pragma once

namespace tvk {

// Easing curves over a span of time, computed in single precision (the
// fraction and every intermediate are 32-bit floats), numbered as the
// moving events and the cinematic camera name them:
//   0 linear, 3 quadratic ease-in-out, 4 cubic ease-in, 5 cubic ease-out,
//   6 cubic ease-in-out.
// Every curve gives 0 at the start of the span and 1 at its end.
template <int Curve>
class Interpolator {
 public:
  // The eased fraction of the way at time t of a span of `duration` seconds.
  static float Ease(float t, float duration);

  // out = start + (end - start) * Ease(t, duration), per component; the end
  // itself once t has reached the duration (so a span of 0 or less, or a
  // non-finite fraction, never leaves the value short of the end).
  template <class T>
  static void DoClamp(float t, float duration, const T& start, const T& end, T& out) {
    if (!(t < duration)) {
      out = end;
      return;
    }
    out = start + (end - start) * Ease(t, duration);
  }
};

// The curves, defined in Interpolator.cpp.
template <>
float Interpolator<0>::Ease(float t, float duration);
template <>
float Interpolator<3>::Ease(float t, float duration);
template <>
float Interpolator<4>::Ease(float t, float duration);
template <>
float Interpolator<5>::Ease(float t, float duration);
template <>
float Interpolator<6>::Ease(float t, float duration);

using LinearInterpolator = Interpolator<0>;
using QuadraticEaseInOut = Interpolator<3>;
using CubicEaseIn = Interpolator<4>;
using CubicEaseOut = Interpolator<5>;
using CubicEaseInOut = Interpolator<6>;

}  // namespace tvk
