#pragma once
#include "AI/Constraint.h"
#include "AI/NearbyBodies.h"
#include "mrl/Vector3.h"

namespace tvk {

// Pushes the object away from spheres (of any object) whose centres come
// within Threshold of its own, horizontally: each pushes with 10 / distance²
// per unit of offset, at most the actuator's scaled top acceleration; one
// standing exactly on the object pushes it towards +x and +z by a random 1 to
// 2 times that limit. The suggestion is the body's velocity plus the frame's
// push, given as a pure velocity goal.
//
// XML ("Constraint" name "Separation"): Float32 "Threshold".
class Separation final : public Constraint {
 public:
  static constexpr const char* kName = "Separation";

  bool IsViolated(OC::Steering& steering) override;
  // Only the velocity bit stays, with the suggestion as the velocity.
  Goal& SuggestGoal(Goal& goal) override;
  void Serialise(vlm::xml::Node& parent) const override;
  void Deserialise(const vlm::xml::Element& element) override;
  const char* GetFactoryName() const override { return kName; }

  float mThreshold = 0.0f;
  mrl::Vector3f mSuggestion;

 private:
  NearbyBodies::List mNearby;
};

}  // namespace tvk
