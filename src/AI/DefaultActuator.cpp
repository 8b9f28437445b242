/*
 * Turns a goal into steering output; a velocity goal takes precedence over a position.
 */
#include "AI/DefaultActuator.h"

#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"

namespace tvk {

namespace {
const ActuatorRegistration<DefaultActuator> sRegistration(DefaultActuator::kFactoryName);
}  // namespace

SteeringOutput& DefaultActuator::Actuate(OC::Steering& steering, const Goal& goal) {
  // Cleared first, so an object without a Transform, or a goal with neither part, yields the reset
  // output.
  mOutput.Reset();
  const SteeringInputs in = ReadInputs(steering);
  if (!in.transform) return mOutput;
  if (goal.Has(GOAL_VELOCITY))
    MatchVelocity(goal.mVelocity, in.velocity);
  else if (goal.HasPosition())
    Seek(goal.mSubposition, in.transform->mPosition);
  return mOutput;
}

}  // namespace tvk
