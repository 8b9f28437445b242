#pragma once
// Small stateless maths shared by the AI steering and the camera controls: an
// arc test on the ground plane, a first-order orientation integrator and
// finiteness tests.
#include "Math/Quaternion.h"
#include "mrl/Vector3.h"

namespace tvk::gamemath {

// Whether the target lies inside the arc ahead of the origin on the ground
// plane: the cosine between forward (used as given, its height dropped) and
// the ground direction to the target is at least minCosine. A NaN cosine
// counts as inside.
bool IsWithinArc(mrl::Vector3f origin, mrl::Vector3f forward, mrl::Vector3f target, float minCosine);

// Turns the orientation by the angular velocity (radians per second) over dt
// seconds, q += 0.5 (0, w dt) q, then normalises it unless it is too short to
// have a direction.
void IntegrateOrientation(Quaternion& orientation, const mrl::Vector3f& angularVelocity, float dt);

// True when no component is NaN or infinite.
bool IsFinite(const mrl::Vector3f& v);
bool IsFinite(const Quaternion& q);

}  // namespace tvk::gamemath
