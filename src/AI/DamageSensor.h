#pragma once
#include <string>

#include "AI/Sensor.h"

namespace tvk {

// Notices damage whose intensity reaches the Threshold when no body of the
// ObstructionTypes categories ("Wall,Door") stands between perceiver and
// signal. Members: Threshold, ObstructionTypes.
class DamageSensor final : public Sensor {
 public:
  bool Detects(const SenseSignal& signal, const OC::Perception& perceiver) const override;
  const char* GetFactoryName() const override { return "Damage"; }

  std::string mObstructionTypes;
  // The bits of ObstructionTypes, worked out when the sensor is read.
  mrl::Uint32 mObstructionMask = 0;

 protected:
  void WriteMembers(vlm::xml::Element& element) const override;
  void ReadMembers(const vlm::xml::Element& element) override;
};

}  // namespace tvk
