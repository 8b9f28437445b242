#pragma once
#include "AI/Formation.h"

namespace tvk {

// Slots evenly spaced on a ring round the centre, neighbours 2 × spacing
// apart along the chord, so the ring widens as units join.
class DefensiveCircle final : public Formation {
 public:
  static constexpr float kDefaultSpacing = 0.2f;

  // The slot on the ring of the current slot count; stores the ring's
  // radius (0 for fewer than two slots).
  FormationSlot GetSlot(mrl::Uint32 slot) override;
  // Divided by the slot count; recomputes the radius on the way.
  FormationSlot AverageSlot(const UnitList& units) override;
  bool CanHold(mrl::Uint32) const override { return true; }
  mrl::Vector3<float>& Centre() override { return mCentre; }

  mrl::Vector3<float> mCentre{0.0f, 0.0f, 0.0f};
  mrl::Uint32 mSlotCount = 0;
  float mRadius = 0.0f;
  float mSpacing = kDefaultSpacing;
};

}  // namespace tvk
