#pragma once
// The one checked float-to-integer conversion. A plain cast of a float
// outside the target's range (or of NaN or an infinity) is undefined
// behaviour, and such floats reach the engine from files and scripts.
#include <cmath>
#include <limits>
#include <type_traits>

namespace mrl {

// Toward zero, saturating at the integer type's range; NaN gives nanValue.
template <class Integer, class Float>
Integer FloatToInteger(Float value, Integer nanValue = 0) {
  static_assert(std::is_integral_v<Integer> && std::is_floating_point_v<Float>);
  const double wide = static_cast<double>(value);
  if (std::isnan(wide)) return nanValue;
  // Both bounds are powers of two or one less; as doubles the upper one
  // rounds up to the power of two, which is itself out of range.
  constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::lowest());
  constexpr double highest = static_cast<double>(std::numeric_limits<Integer>::max());
  if (wide <= lowest) return std::numeric_limits<Integer>::lowest();
  if (wide >= highest) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(wide);
}

}  // namespace mrl
