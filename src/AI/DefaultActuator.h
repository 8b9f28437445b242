#pragma once
#include "AI/Actuator.h"

namespace tvk {

// Matches the goal's velocity, or else seeks its sub-target at full
// acceleration; it never turns and never slows down on arrival.
class DefaultActuator final : public Actuator {
 public:
  static constexpr const char* kFactoryName = "Default";

  SteeringOutput& Actuate(OC::Steering& steering, const Goal& goal) override;
  const char* GetFactoryName() const override { return kFactoryName; }
};

}  // namespace tvk
