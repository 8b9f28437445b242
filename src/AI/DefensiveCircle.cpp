#include "AI/DefensiveCircle.h"

#include <cmath>

namespace tvk {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

FormationSlot DefensiveCircle::GetSlot(mrl::Uint32 slot) {
  // No slots yet counts as one: the single slot sits on the centre.
  const mrl::Uint32 count = mSlotCount == 0 ? 1 : mSlotCount;
  const float angle = static_cast<float>(slot) / static_cast<float>(count) * kTwoPi;
  mRadius = count > 1 ? mSpacing / std::sin(kPi / static_cast<float>(count)) : 0.0f;
  return {{std::cos(angle) * mRadius, 0.0f, std::sin(angle) * mRadius}};
}

FormationSlot DefensiveCircle::AverageSlot(const UnitList& units) {
  mrl::Vector3<float> sum{0.0f, 0.0f, 0.0f};
  for (const FormationUnit& unit : units) sum += GetSlot(unit.slot).position;
  return {sum / static_cast<float>(mSlotCount == 0 ? 1 : mSlotCount)};
}

}  // namespace tvk
