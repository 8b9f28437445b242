#pragma once
#include "AI/Sensor.h"

namespace tvk {

// Notices a sound whose intensity (already weakened by the distance) reaches
// the Threshold; walls do not stop it. Member: Threshold.
class SoundSensor final : public Sensor {
 public:
  const char* GetFactoryName() const override { return "Sound"; }
};

}  // namespace tvk
