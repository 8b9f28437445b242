/*
 * Implements the obstacle constraint. Each IsViolated call collects the bodies within the
 * look-ahead into the reused list, then projects each nearby sphere's flattened centre onto the
 * direction of travel. The nearest sphere that lies ahead in range and belongs to a steered agent
 * that does not yield sets mSuggestion, which SuggestGoal copies into the goal. The margin and
 * look-ahead round-trip through XML.
 */
#include "AI/AvoidObstacle.h"

#include <limits>

#include "AI/Actuator.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "mrl/Object.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {

// The constraint is registered under kName during static initialisation.
const ConstraintRegistration<AvoidObstacle> sRegistration(AvoidObstacle::kName);

// The actuator of the steered object that owns the body; null for a body of
// an object without steering.
const Actuator* SteeredActuatorOf(const Body& body) {
  // Each link in the chain may be missing, and any gap yields null.
  const mrl::Object* object = body.mOwner ? body.mOwner->GetObject() : nullptr;
  const OC::Steering* steering = object ? object->GetComponents().Get<OC::Steering>() : nullptr;
  return steering ? steering->GetActuator() : nullptr;
}

mrl::Vector3f Flat(const mrl::Vector3f& v) { return {v.x, 0.0f, v.z}; }

}  // namespace

bool AvoidObstacle::IsViolated(OC::Steering& steering) {
  const OC::Physics* physics = steering.GetPhysics();
  const Body* body = physics ? physics->GetBody() : nullptr;
  const OC::Transform* transform = steering.GetTransform();
  const Actuator* actuator = steering.GetActuator();
  if (!body || !transform || !actuator) return false;
  const mrl::Vector3f velocity = body->mVelocity;
  // A nearly still object has no course to project along.
  if (velocity.LengthSquared() < kMovingSquaredSpeed) return false;
  NearbyBodies::Collect(*body, mMaxLookAhead, mNearby);
  // A single entry is taken as no neighbours; the loop also skips the object's own body.
  if (mNearby.size() <= 1) return false;

  const mrl::Vector3f position = transform->mPosition;
  const mrl::Vector3f direction = velocity.GetNormalised();
  float nearest = std::numeric_limits<float>::max();
  bool violated = false;
  for (const Body* other : mNearby) {
    if (other == body || other->mShape != BODY_SHAPE_SPHERE || !other->HasPosition()) continue;
    const mrl::Vector3f centre = *other->mPosition;
    const mrl::Vector3f relative = Flat(centre - position);
    const float ahead = relative.Dot(direction);
    // This is the squared distance from the centre to the course line. Example: relative (3,0,4)
    // and direction (1,0,0) give ahead 3 and squared off-course 16, so a radius above 4 counts as
    // a hit.
    const float squaredOffCourse = relative.LengthSquared() - ahead * ahead;
    const float radius = mAvoidMargin + other->mBoundingRadius;
    // The negated form also skips any comparison involving NaN.
    if (!(radius * radius > squaredOffCourse && ahead > 0.0f && mMaxLookAhead > ahead)) continue;
    // Only steered agents count, and of two the one with the higher phase
    // keeps its course. Asked last: the lookup costs more than the geometry.
    const Actuator* otherActuator = SteeredActuatorOf(*other);
    // A neighbour with an equal phase is not skipped, so in a tie both agents give way.
    if (!otherActuator || otherActuator->mRandomPhase < actuator->mRandomPhase) continue;
    // Only a nearer hit replaces the suggestion. When nothing is violated, mSuggestion keeps its
    // earlier value.
    if (nearest > ahead) {
      nearest = ahead;
      violated = true;
      mSuggestion = PointBeside(position, direction, ahead, centre, radius);
    }
  }
  return violated;
}

mrl::Vector3f AvoidObstacle::PointBeside(const mrl::Vector3f& position, const mrl::Vector3f& direction, float ahead,
                                         const mrl::Vector3f& centre, float radius) {
  // This is the point on the course nearest the centre, on the ground plane.
  const mrl::Vector3f passing = Flat(position) + direction * ahead;
  mrl::Vector3f away = passing - Flat(centre);
  // Dead ahead: pass on the right of the course.
  if (away.LengthSquared() == 0.0f) away = {direction.z, 0.0f, -direction.x};
  away.Normalise();
  // The suggestion lies on the radius circle round the centre, on the same side as the course's
  // passing point.
  return Flat(centre) + away * radius;
}

Goal& AvoidObstacle::SuggestGoal(Goal& goal) {
  goal.mSubposition = mSuggestion;
  goal.mFlags |= GOAL_POSITION;
  return goal;
}

void AvoidObstacle::Serialise(vlm::xml::Node& parent) const {
  vlm::xml::Element element = parent.AppendElement(kElement);
  element.SetAttribute(vlm::XMLTools::sNameAttribute, kName);
  using vlm::XMLTools::SaveValue;
  SaveValue(SaveValue(vlm::XMLTools::MemberWriter{this, element}, "AvoidMargin", mAvoidMargin), "MaxLookAhead",
            mMaxLookAhead);
}

void AvoidObstacle::Deserialise(const vlm::xml::Element& element) {
  using vlm::XMLTools::LoadValue;
  LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "AvoidMargin", mAvoidMargin), "MaxLookAhead",
            mMaxLookAhead);
}

}  // namespace tvk
