#pragma once
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

// The velocity of the object's physics body, zero for an object without one.
// The listener and the sound players hand it to the sound layer for Doppler.
mrl::Vector3<float> GetBodyVelocity(const mrl::Object& object);

}  // namespace tvk
