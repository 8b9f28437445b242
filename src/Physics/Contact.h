#pragma once
#include "mrl/Vector3.h"

namespace tvk {

class Body;

// One touching pair that both bodies resolve: the unit directions that move
// each apart and how deep they overlap. A negative depth (a box straddling a
// plane) reverses both pushes.
struct Contact {
  Body* first = nullptr;
  Body* second = nullptr;
  mrl::Vector3<float> pushFirst;
  mrl::Vector3<float> pushSecond;
  float depth = 0.0f;

  // Moves the two bodies apart by the depth, shared in proportion to their
  // inverse masses: a static body stays, two static bodies are left alone.
  // Velocities are not changed.
  void Separate() const;
};

// Two bodies the broad phase found close: the querying body, then the one
// found.
struct BodyPair {
  Body* querying = nullptr;
  Body* found = nullptr;
};

}  // namespace tvk
