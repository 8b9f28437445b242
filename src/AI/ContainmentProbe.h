#pragma once
#include "mrl/Vector3.h"

namespace tvk {

// One feeler of a Containment: a ray from the object along its facing turned
// by Angle degrees about the vertical, LookAhead long. The direction is
// working storage, recomputed before every use; hit tells whether the last
// test met something.
struct ContainmentProbe {
  bool hit = false;
  float angle = 0.0f;
  float lookAhead = 0.0f;
  mrl::Vector3f direction;
};

}  // namespace tvk
