/*
 * Casts each probe of a Containment as a line test against walls, doors and enemies, and on a hit
 * keeps a safe point off the surface until the object reaches it. IsViolated recomputes every
 * probe from the object's facing, SuggestGoal hands the stored point to the steering goal, and the
 * XML methods read the margin and the probes.
 */
#include "AI/Containment.h"

#include "AI/Actuator.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "mrl/Matrix4.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {

const ConstraintRegistration<Containment> sRegistration(Containment::kName);

constexpr float kRadiansPerDegree = 0.017453292f;

// The categories' names are hashed once; their bits are looked up on each
// call, since the bit names may change while the game runs.
CollisionBits BlockingMask(const PhysicsManager& physics) {
  // Initialised once, on the first call; the hashes of the fixed category names never change.
  static const auto names = [] {
    std::array<mrl::Hash, Containment::kBlockingCategories.size()> hashed;
    for (size_t i = 0; i < hashed.size(); ++i) hashed[i] = mrl::Hash(Containment::kBlockingCategories[i]);
    return hashed;
  }();
  CollisionBits mask = 0;
  for (const mrl::Hash& name : names) mask |= physics.GetCollisionBitValue(name);
  return mask;
}

}  // namespace

bool Containment::IsViolated(OC::Steering& steering) {
  const OC::Transform* transform = steering.GetTransform();
  const Actuator* actuator = steering.GetActuator();
  if (!transform || !actuator) return false;
  const PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  const CollisionHandler* handler = physics ? physics->GetCollisionHandler() : nullptr;
  const OC::Physics* ownPhysics = steering.GetPhysics();
  const Body* ownBody = ownPhysics ? ownPhysics->GetBody() : nullptr;

  const mrl::Vector3f position = transform->mPosition;
  const mrl::Vector3f forward = transform->GetForwardVector();
  const mrl::Uint32 mask = physics ? BlockingMask(*physics) : 0;
  for (ContainmentProbe& probe : mProbes) {
    // Degrees become radians, then the facing turns about Y and is scaled: angle 90 with LookAhead
    // 3 gives a ray 3 long, pointing sideways.
    probe.direction = mrl::Matrix4::RotationY(probe.angle * kRadiansPerDegree) * forward * probe.lookAhead;
    const mrl::Vector3f end = position + probe.direction;
    // Without a handler no probe hits. The loop does not stop at a hit, so a later hitting probe
    // overwrites the hit point and the safe point.
    probe.hit = handler && handler->IsLineCollide(position, end, mHitPoint, mHitNormal, mask, ownBody);
    if (probe.hit) {
      mViolated = true;
      mSuggestion = mHitPoint + mHitNormal * mAvoidMargin;
    }
  }
  // Once violated, the flag stays set across frames even when no probe hits, until the arrival
  // test below clears it.
  if (!mViolated) return false;
  // Safe once the object stands at the safe point.
  if (actuator->AtPos(position, mSuggestion)) mViolated = false;
  return mViolated;
}

Goal& Containment::SuggestGoal(Goal& goal) {
  goal.mFlags &= ~GOAL_FLEE;
  goal.SetPosition(mSuggestion);
  return goal;
}

void Containment::Serialise(vlm::xml::Node& parent) const {
  vlm::xml::Element element = parent.AppendElement(kElement);
  element.SetAttribute(vlm::XMLTools::sNameAttribute, kName);
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, element}, "AvoidMargin", mAvoidMargin);
}

void Containment::Deserialise(const vlm::xml::Element& element) {
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, element}, "AvoidMargin", mAvoidMargin);
  for (vlm::xml::Element probe = element.FirstChildElement(kProbeElement); probe;
       probe = probe.NextSiblingElement(kProbeElement))
    ReadProbe(probe);
}

void Containment::ReadProbe(const vlm::xml::Element& element) {
  ContainmentProbe& probe = mProbes.emplace_back();
  using vlm::XMLTools::LoadValue;
  // Each LoadValue returns the reader, so the nesting reads Vector, then Angle, then LookAhead
  // into the new probe.
  LoadValue(LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "Vector", probe.direction), "Angle",
                      probe.angle),
            "LookAhead", probe.lookAhead);
}

}  // namespace tvk
