#pragma once
#include "AI/Constraint.h"
#include "AI/NearbyBodies.h"
#include "mrl/Vector3.h"

namespace tvk {

class Body;

// Steers round other steered agents ahead. Violated while the object moves
// and a steered sphere lies on its course within MaxLookAhead, closer to the
// course than AvoidMargin plus the sphere's footprint radius; the nearest
// such sphere gives the suggestion, a point beside it on the side the course
// passes (the right for a sphere dead ahead). Of two agents that meet, the
// one with the lower or equal RandomPhase gives way.
//
// XML ("Constraint" name "AvoidObstacle"): Float32 "AvoidMargin",
// "MaxLookAhead".
class AvoidObstacle final : public Constraint {
 public:
  static constexpr const char* kName = "AvoidObstacle";
  // Slower than this (squared speed) the object is not moving.
  static constexpr float kMovingSquaredSpeed = 0.0001f;

  bool IsViolated(OC::Steering& steering) override;
  // The suggestion becomes the point steered to now; the destination and
  // everything else stay.
  Goal& SuggestGoal(Goal& goal) override;
  void Serialise(vlm::xml::Node& parent) const override;
  void Deserialise(const vlm::xml::Element& element) override;
  const char* GetFactoryName() const override { return kName; }

  float mAvoidMargin = 0.0f;
  float mMaxLookAhead = 0.0f;
  mrl::Vector3f mSuggestion;

 private:
  // The point beside the obstacle at centre, radius away, on the side where
  // the course from position along direction passes at distance ahead.
  static mrl::Vector3f PointBeside(const mrl::Vector3f& position, const mrl::Vector3f& direction, float ahead,
                                   const mrl::Vector3f& centre, float radius);

  // Kept to reuse its memory from frame to frame.
  NearbyBodies::List mNearby;
};

}  // namespace tvk
