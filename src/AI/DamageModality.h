#pragma once
#include "AI/Modality.h"

namespace tvk {

// Damage taken near the perceiver: range 1, no loss, no delay.
class DamageModality final : public Modality {
 public:
  DamageModality() : Modality("Damage", 1.0f, 1.0f, 0.0) {}
  // The one record.
  static const DamageModality& Get();
};

}  // namespace tvk
