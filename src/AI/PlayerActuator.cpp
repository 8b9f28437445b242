#include "AI/PlayerActuator.h"

#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"

namespace tvk {

namespace {
const ActuatorRegistration<PlayerActuator> sRegistration(PlayerActuator::kFactoryName);
// 2^-22: slower bodies keep their facing.
constexpr float kTurnSpeedSquared = 2.384185791015625e-07f;
}  // namespace

SteeringOutput& PlayerActuator::Actuate(OC::Steering& steering, const Goal& goal) {
  mOutput.Reset();
  const SteeringInputs in = ReadInputs(steering);
  if (!in.transform) return mOutput;
  const mrl::Vector3f& pos = in.transform->mPosition;
  if (goal.HasPosition()) {
    if (goal.mPosition == goal.mSubposition)
      Arrive(goal.mPosition, pos, in.velocity);
    else
      Seek(goal.mSubposition, pos);
  }
  FaceMotion(in.velocity);
  return mOutput;
}

// A body moving only up or down has no ground direction to face, so the
// speed test is made on the horizontal velocity.
void PlayerActuator::FaceMotion(const mrl::Vector3f& velocity) {
  const mrl::Vector3f ground{velocity.x, 0.0f, velocity.z};
  if (!(ground.LengthSquared() > kTurnSpeedSquared)) return;
  const mrl::Vector3f forward = ground.GetNormalised();
  const mrl::Vector3f up{0.0f, 1.0f, 0.0f};
  const mrl::Vector3f right{forward.z, 0.0f, -forward.x};
  mOutput.mOrientation = Quaternion::CreateFromAxes(right, up, forward);
  mOutput.mHasOrientation = true;
}

}  // namespace tvk
