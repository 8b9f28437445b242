/*
 * Implements the ground-plane arc test, one first-order step of quaternion integration and
 * per-component finiteness checks.
 */
#include "Math/GameMath.h"

#include <cfloat>
#include <cmath>

namespace tvk::gamemath {

bool IsWithinArc(mrl::Vector3f origin, mrl::Vector3f forward, mrl::Vector3f target, float minCosine) {
  origin.y = 0.0f;
  // Forward is not renormalised after its height is dropped: a forward of (0.6, 0.8, 0) becomes
  // (0.6, 0, 0), so a target straight along +x gives a cosine of 0.6.
  forward.y = 0.0f;
  target.y = 0.0f;
  const mrl::Vector3f direction = (target - origin).GetNormalised();
  const float cosine = direction.Dot(forward);
  return !(minCosine > cosine);
}

void IntegrateOrientation(Quaternion& orientation, const mrl::Vector3f& angularVelocity, float dt) {
  const mrl::Vector3f a = angularVelocity * dt;
  const Quaternion q = orientation;
  Quaternion turned;
  turned.w = q.w + 0.5f * (-a.x * q.x - a.y * q.y - a.z * q.z);
  turned.x = q.x + 0.5f * (a.x * q.w + a.y * q.z - a.z * q.y);
  turned.y = q.y + 0.5f * (a.y * q.w + a.z * q.x - a.x * q.z);
  turned.z = q.z + 0.5f * (a.z * q.w + a.x * q.y - a.y * q.x);
  // A step of a = (0, 0, 0.2) from the identity gives w 1 and z 0.1, a length of about 1.005
  // before normalising.
  const float length = std::sqrt(turned.LengthSquared());
  if (length > FLT_EPSILON) turned = turned * (1.0f / length);
  orientation = turned;
}

bool IsFinite(const mrl::Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Quaternion& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

}  // namespace tvk::gamemath
