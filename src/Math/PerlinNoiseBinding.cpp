// The script class "PerlinNoise" in "tvk": two static functions that map the
// noise's magnitude into centre ± spread (not clamped: several octaves with
// a persistence near 1 pass the ends).
#include <Bind/Bind.h>

#include <cmath>

#include "Math/PerlinNoise.h"
#include "Tools/ScriptEngine.h"

namespace tvk::gamemath {
namespace {

float Spread(float centre, float spread, float noise) {
  const float low = centre - spread;
  const float high = centre + spread;
  return low + std::fabs(noise) * (high - low);
}

float LinearInRange(float centre, float spread, float persistence, int octaves, float x) {
  return Spread(centre, spread, PerlinNoise::LinearNoise1D(persistence, octaves, x));
}

float CosineInRange(float centre, float spread, float persistence, int octaves, float x) {
  return Spread(centre, spread, PerlinNoise::CosineNoise1D(persistence, octaves, x));
}

[[maybe_unused]] const bool sPerlinNoiseBound = [] {
  bind::Class<PerlinNoise>(CreateScriptEngine().GetNamespace("tvk"), "PerlinNoise")
      .StaticFunc("perllinear1D", &LinearInRange)
      .StaticFunc("perlcos1D", &CosineInRange);
  return true;
}();

}  // namespace
}  // namespace tvk::gamemath
