#pragma once

namespace tvk {

// Depths, denominators and parameter ranges closer to zero than this count as
// zero (1/2048).
constexpr float PHYSICS_DEPTH_TOLERANCE = 0.00048828125f;
// Squared lengths below this count as zero (2^-22).
constexpr float PHYSICS_SQUARED_LENGTH_TOLERANCE = 2.384185791015625e-7f;

}  // namespace tvk
