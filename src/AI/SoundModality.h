#pragma once
#include "AI/Modality.h"
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

class SenseManager;

// Noises: range 8, 0.9 of the strength left per unit of distance, 0.2 s of
// delay per unit (the single-precision 0.2 widened).
class SoundModality final : public Modality {
 public:
  SoundModality() : Modality("Sound", 8.0f, 0.9f, static_cast<double>(0.2f)) {}
  // The one record.
  static const SoundModality& Get();
};

// Posts a sound signal of the strength at the position: its range is the
// base range times the range scale (a scale above 1 keeps the base range).
// Does nothing without a sense manager.
void AddSoundModality(SenseManager* senseManager, float strength, float rangeScale,
                      const mrl::Vector3<float>& position, int extra, const mrl::Object* source);

}  // namespace tvk
