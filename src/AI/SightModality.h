#pragma once
#include "AI/Modality.h"

namespace tvk {

// Visible events: range 8, no loss, no delay.
class SightModality final : public Modality {
 public:
  SightModality() : Modality("Sight", 8.0f, 1.0f, 0.0) {}
  // The one record.
  static const SightModality& Get();
};

}  // namespace tvk
