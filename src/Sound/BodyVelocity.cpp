#include "Sound/BodyVelocity.h"

#include "mrl/Object.h"

namespace tvk {

// Bodies are reached through the object's physics component, which does not
// exist yet: until it does, no object has a body and every sound stands
// still for Doppler.
mrl::Vector3<float> GetBodyVelocity(const mrl::Object&) { return {0.0f, 0.0f, 0.0f}; }

}  // namespace tvk
