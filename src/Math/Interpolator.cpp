/*
 * Defines the five easing curves as specialisations of Ease, each mapping the time through the
 * span to a fraction.
 */
#include "Math/Interpolator.h"

namespace tvk {

template <>
float Interpolator<0>::Ease(float t, float duration) {
  return t / duration;
}

template <>
float Interpolator<3>::Ease(float t, float duration) {
  const float u = t / (duration * 0.5f);
  if (u < 1.0f) return 0.5f * u * u;
  const float v = u - 1.0f;
  // The second half mirrors the first: at t 0.75 of 1, u is 1.5 and v is 0.5, giving −0.5 ·
  // (−1.75) = 0.875.
  return -0.5f * ((v - 2.0f) * v - 1.0f);
}

template <>
float Interpolator<4>::Ease(float t, float duration) {
  const float u = t / duration;
  return u * u * u;
}

template <>
float Interpolator<5>::Ease(float t, float duration) {
  const float v = t / duration - 1.0f;
  return v * v * v + 1.0f;
}

template <>
float Interpolator<6>::Ease(float t, float duration) {
  const float w = t / (duration * 0.5f);
  if (w < 1.0f) return 0.5f * w * w * w;
  const float r = w - 2.0f;
  return 0.5f * (r * r * r + 2.0f);
}

}  // namespace tvk
