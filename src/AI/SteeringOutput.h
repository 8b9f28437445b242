#pragma once
#include "Math/Quaternion.h"
#include "mrl/Vector3.h"

namespace tvk {

// What an actuator asks of its object for one frame: an acceleration (and a
// velocity it starts from) for the physics body, and optionally a new
// orientation for the Transform.
struct SteeringOutput {
  bool mHasOrientation = false;
  mrl::Vector3f mVelocity;
  mrl::Vector3f mAcceleration;
  Quaternion mOrientation;

  void Reset() { *this = SteeringOutput(); }
};

}  // namespace tvk
