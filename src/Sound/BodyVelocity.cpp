#include "Sound/BodyVelocity.h"

#include "ObjectComponents/Physics.h"
#include "Physics/Body.h"
#include "mrl/Object.h"

namespace tvk {

// Looked up on each call, so a physics component removed meanwhile leaves
// nothing dangling.
mrl::Vector3<float> GetBodyVelocity(const mrl::Object& object) {
  const OC::Physics* physics = object.GetComponents().Get<OC::Physics>();
  const Body* body = physics ? physics->GetBody() : nullptr;
  return body ? body->mVelocity : mrl::Vector3<float>{0.0f, 0.0f, 0.0f};
}

}  // namespace tvk
