#pragma once
#include "AI/Modality.h"

namespace tvk {

// General cues: range 25, no loss, no delay; every perceiver accepts them
// (each Perception keeps a sensor under "General").
class GeneralModality final : public Modality {
 public:
  GeneralModality() : Modality("General", 25.0f, 1.0f, 0.0) {}
  // The one record.
  static const GeneralModality& Get();
  bool Accepts(const SenseSignal&, const OC::Perception&) const override { return true; }
};

}  // namespace tvk
