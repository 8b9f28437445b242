#pragma once
#include "AI/Actuator.h"

namespace tvk {

// Arrives softly at its destination (seeks the waypoints before it) and
// always faces the way it moves.
class PlayerActuator final : public Actuator {
 public:
  static constexpr const char* kFactoryName = "Player";

  SteeringOutput& Actuate(OC::Steering& steering, const Goal& goal) override;
  const char* GetFactoryName() const override { return kFactoryName; }

 private:
  void FaceMotion(const mrl::Vector3f& velocity);
};

}  // namespace tvk
