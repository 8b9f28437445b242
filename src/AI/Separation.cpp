/*
 * Implements a steering constraint that is violated when sphere bodies lie within Threshold of the
 * steered body on the horizontal plane. It adds up a push away from each such body and stores a
 * suggested velocity: the current velocity plus the push times the frame's seconds. IsViolated
 * must run before SuggestGoal, which only hands out that stored suggestion.
 */
#include "AI/Separation.h"

#include <algorithm>

#include "AI/Actuator.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "Physics/Body.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {

const ConstraintRegistration<Separation> sRegistration(Separation::kName);

}  // namespace

bool Separation::IsViolated(OC::Steering& steering) {
  const OC::Physics* physics = steering.GetPhysics();
  const Body* body = physics ? physics->GetBody() : nullptr;
  const Actuator* actuator = steering.GetActuator();
  if (!body || !actuator || !body->HasPosition()) return false;
  NearbyBodies::Collect(*body, mThreshold, mNearby);
  if (mNearby.size() <= 1) return false;

  const mrl::Vector3f position = *body->mPosition;
  // The actuator's scaled maximum acceleration caps each neighbour's push strength, and it also
  // scales the push when bodies coincide.
  const float limit = actuator->mAccelScale * actuator->mMaxAccel;
  mrl::Vector3f push{0.0f, 0.0f, 0.0f};
  bool violated = false;
  for (const Body* other : mNearby) {
    if (other == body || other->mShape != BODY_SHAPE_SPHERE || !other->HasPosition()) continue;
    // The height difference is dropped, and the offset points from the other body towards this
    // one, so the push moves the bodies apart.
    const mrl::Vector3f offset{position.x - other->mPosition->x, 0.0f, position.z - other->mPosition->z};
    const float distance = offset.Length();
    // A distance equal to Threshold, or a NaN distance, is not a violation.
    if (!(mThreshold > distance)) continue;
    violated = true;
    if (distance == 0.0f) {
      // No direction to push along: +x and +z, by a random share each.
      const float towardsZ = OC::Steering::RandomFloat(1.0f, 2.0f);
      const float towardsX = OC::Steering::RandomFloat(1.0f, 2.0f);
      push.x += towardsX * limit;
      push.z += towardsZ * limit;
    } else {
      // The offset is not normalised, so the uncapped push is 10/distance long: at distance 2 the
      // strength is 10/4 = 2.5 and the push is 5.
      const float strength = std::min(10.0f / (distance * distance), limit);
      push.x += offset.x * strength;
      push.z += offset.z * strength;
    }
  }
  // When nothing is violated, mSuggestion keeps its old value.
  if (violated) mSuggestion = body->mVelocity + push * OC::Steering::FrameSeconds();
  return violated;
}

Goal& Separation::SuggestGoal(Goal& goal) {
  // The goal's flags are replaced, so only the velocity part of the goal remains.
  goal.mFlags = GOAL_VELOCITY;
  goal.mVelocity = mSuggestion;
  return goal;
}

void Separation::Serialise(vlm::xml::Node& parent) const {
  vlm::xml::Element element = parent.AppendElement(kElement);
  element.SetAttribute(vlm::XMLTools::sNameAttribute, kName);
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, element}, "Threshold", mThreshold);
}

// A missing Threshold value leaves mThreshold unchanged.
void Separation::Deserialise(const vlm::xml::Element& element) {
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, element}, "Threshold", mThreshold);
}

}  // namespace tvk
