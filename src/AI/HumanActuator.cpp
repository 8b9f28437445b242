/*
 * Registers the Human actuator under its factory name and turns a goal into one steering output
 * per call. Actuate picks one branch by the goal's bits: velocity first, then position, then
 * orientation alone. SteerToPosition flees, or brakes and turns on the spot when the target lies
 * outside the speed-dependent arc, or else arrives or seeks. ArcHalfAngle gives that arc.
 * WriteMembers and ReadMembers store its two angles after the base members.
 */
#include "AI/HumanActuator.h"

#include <algorithm>
#include <cmath>

#include "Math/GameMath.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {
const ActuatorRegistration<HumanActuator> sRegistration(HumanActuator::kFactoryName);
}  // namespace

SteeringOutput& HumanActuator::Actuate(OC::Steering& steering, const Goal& goal) {
  // Every call starts from a reset output, and without a transform that reset output is what comes
  // back.
  mOutput.Reset();
  const SteeringInputs in = ReadInputs(steering);
  if (!in.transform) return mOutput;
  if (goal.Has(GOAL_VELOCITY)) {
    MatchVelocity(goal.mVelocity, in.velocity);
    if (goal.Has(GOAL_ORIENTATION))
      Align(*in.transform, goal.mOrientation, in.dt);
    else if (goal.mVelocity != mrl::Vector3f())
      Align(*in.transform, in.velocity, in.dt);
  } else if (goal.HasPosition()) {
    SteerToPosition(*in.transform, goal, in.velocity, in.dt);
  } else if (goal.Has(GOAL_ORIENTATION)) {
    Align(*in.transform, goal.mOrientation, in.dt);
  }
  return mOutput;
}

void HumanActuator::SteerToPosition(const OC::Transform& transform, const Goal& goal, const mrl::Vector3f& velocity,
                                    float dt) {
  const mrl::Vector3f& pos = transform.mPosition;
  const mrl::Vector3f& target = goal.mSubposition;
  const mrl::Vector3f toTarget{target.x - pos.x, 0.0f, target.z - pos.z};
  // Fleeing pushes at the full scaled acceleration straight away from the point, in the horizontal
  // plane only, with no arc test.
  if (goal.Has(GOAL_FLEE)) {
    mOutput.mAcceleration += (-toTarget).GetNormalised() * (mAccelScale * mMaxAccel);
  } else if (!AtPos(pos, target)) {
    // A target outside the arc ahead: stop and turn towards it first.
    const bool inArc = goal.Has(GOAL_ORIENTATION) ||
                       gamemath::IsWithinArc({pos.x, 0.0f, pos.z}, transform.GetForwardVector(), target,
                                             std::cos(ArcHalfAngle(velocity.LengthSquared())));
    if (!inArc) {
      Align(transform, toTarget, dt);
      MatchVelocity({}, velocity);
      return;
    }
    // Only when the point steered to is the destination itself does it arrive; a path waypoint is
    // sought at instead.
    if (goal.mPosition == goal.mSubposition)
      Arrive(goal.mPosition, {pos.x, 0.0f, pos.z}, velocity);
    else
      Seek(target, pos);
  }
  Align(transform, goal.Has(GOAL_ORIENTATION) ? goal.mOrientation : velocity, dt);
}

// Without a top speed the walker counts as at full speed: the narrowest arc.
float HumanActuator::ArcHalfAngle(float speedSquared) const {
  // Example: max speed 4 and speed squared 4 give ratio 0.25, so half = 0.75 × MaxArcHalfAngle,
  // then clamped between the two angles whichever is larger.
  const float ratio = mMaxSpeed == 0.0f ? 1.0f : speedSquared / (mMaxSpeed * mMaxSpeed);
  const float half = (1.0f - ratio) * mMaxArcHalfAngle;
  return std::clamp(half, std::min(mMaxArcHalfAngle, mMinArcHalfAngle), std::max(mMaxArcHalfAngle, mMinArcHalfAngle));
}

void HumanActuator::WriteMembers(vlm::xml::Element& element) const {
  Actuator::WriteMembers(element);
  using vlm::XMLTools::SaveValue;
  SaveValue(SaveValue(vlm::XMLTools::MemberWriter{this, element}, "MaxArcHalfAngle", mMaxArcHalfAngle), "MinArcHalfAngle",
            mMinArcHalfAngle);
}

void HumanActuator::ReadMembers(const vlm::xml::Element& element) {
  Actuator::ReadMembers(element);
  using vlm::XMLTools::LoadValue;
  LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "MaxArcHalfAngle", mMaxArcHalfAngle), "MinArcHalfAngle",
            mMinArcHalfAngle);
}

}  // namespace tvk
