#pragma once
#include "AI/Actuator.h"

namespace tvk {

// Walks like a person: it sets off only towards a target inside an arc
// ahead that narrows with speed (from MaxArcHalfAngle at a stand to
// MinArcHalfAngle at full speed); otherwise it brakes and turns on the spot.
// It faces where it goes, or the goal's direction when it has one.
class HumanActuator final : public Actuator {
 public:
  static constexpr const char* kFactoryName = "Human";

  SteeringOutput& Actuate(OC::Steering& steering, const Goal& goal) override;
  const char* GetFactoryName() const override { return kFactoryName; }

  // The half-angle of the arc for the speed (squared) the body has.
  float ArcHalfAngle(float speedSquared) const;

  // Radians.
  float mMaxArcHalfAngle = 0.0f;
  float mMinArcHalfAngle = 0.0f;

 protected:
  void WriteMembers(vlm::xml::Element& element) const override;
  void ReadMembers(const vlm::xml::Element& element) override;

 private:
  void SteerToPosition(const OC::Transform& transform, const Goal& goal, const mrl::Vector3f& velocity, float dt);
};

}  // namespace tvk
