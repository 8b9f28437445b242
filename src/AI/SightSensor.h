#pragma once
#include <string>

#include "AI/Sensor.h"
#include "mrl/Vector3.h"

namespace tvk {

// Notices a visible event whose intensity reaches the Threshold, within
// Range when TestRange is set, inside the horizontal view cone of HalfAngle
// (radians) around the perceiver's forward vector, and with no body of the
// ObstructionTypes categories in between. Members in file order: Threshold,
// TestRange, Range, HalfAngle, ObstructionTypes.
//
// The cone ignores heights. A signal straight above or below the perceiver
// has no horizontal direction; it counts as inside the cone.
class SightSensor final : public Sensor {
 public:
  bool Detects(const SenseSignal& signal, const OC::Perception& perceiver) const override;
  const char* GetFactoryName() const override { return "Sight"; }

  bool mTestRange = false;
  float mRange = 0.0f;
  float mHalfAngle = 0.0f;
  // cos(HalfAngle), worked out when the sensor is read; 0 before.
  float mCosHalfAngle = 0.0f;
  std::string mObstructionTypes;
  mrl::Uint32 mObstructionMask = 0;

 protected:
  void WriteMembers(vlm::xml::Element& element) const override;
  void ReadMembers(const vlm::xml::Element& element) override;

 private:
  bool IsInRange(const SenseSignal& signal, const mrl::Vector3<float>& position) const;
  bool IsInViewCone(const SenseSignal& signal, const OC::Perception& perceiver) const;
};

}  // namespace tvk
