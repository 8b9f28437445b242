/*
 * Packs the colour into 32 bits, red highest and alpha lowest, each channel clamped to 0..1 and
 * then rounded to 0..255.
 */
#include "mrl/Colour.h"

#include <algorithm>
#include <cmath>

namespace mrl {

namespace {
Uint32 ToByte(float channel) {
  // NaN is taken as 0.
  const float clamped = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;
  return static_cast<Uint32>(std::lround(clamped * 255.0f));
}
}  // namespace

Uint32 Colour::ToRGBA() const { return ToByte(r) << 24 | ToByte(g) << 16 | ToByte(b) << 8 | ToByte(a); }

}  // namespace mrl
