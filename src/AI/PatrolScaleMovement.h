#pragma once
#include <string>

#include "AI/PatrolEventKind.h"

namespace tvk {

// Changes the speed scale (ScaleAttribute 0) or the acceleration scale
// (ScaleAttribute 1) of the mover's steering actuator, in its first update,
// and ends at once: ScaleType 0 takes the actuator's named scale ScaleName,
// any other ScaleType takes ScaleVal clamped to [0, 1]. Other attributes
// change nothing. A mover without Steering or actuator is reported once and
// the step is not started.
// XML: "Uint32" "ScaleAttribute", "Uint32" "ScaleType", "Float32" "ScaleVal",
// "String" "ScaleName".
class PatrolScaleMovement final : public PatrolEventKind<PatrolScaleMovement> {
 public:
  static constexpr const char* kKind = "ScaleMovement";
  static constexpr mrl::Uint32 kScaleSpeed = 0;
  static constexpr mrl::Uint32 kScaleAccel = 1;
  static constexpr mrl::Uint32 kScaleByName = 0;

  using PatrolEventKind::PatrolEventKind;

  // The members after the common ones, in file order.
  template <class Self, class Visit>
  static void ForEachMember(Self& self, Visit visit) {
    visit("ScaleAttribute", self.ScaleAttribute);
    visit("ScaleType", self.ScaleType);
    visit("ScaleVal", self.ScaleVal);
    visit("ScaleName", self.ScaleName);
  }

  mrl::Uint32 Update(double seconds, PatrolMover& mover) override;

  mrl::Uint32 ScaleAttribute = kScaleSpeed;
  mrl::Uint32 ScaleType = 1;
  float ScaleVal = 0.0f;
  std::string ScaleName;

 protected:
  bool CanDrive(PatrolMover& mover) override;
};

}  // namespace tvk
