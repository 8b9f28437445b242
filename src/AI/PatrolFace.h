#pragma once
#include "AI/PatrolEventKind.h"
#include "mrl/Vector3.h"

namespace tvk {

// Turns the mover to face the direction RotAngle (radians about Y, 0 facing
// +Z) at its waypoint: the mover's Steering drops its goals and takes that
// direction as its orientation goal; the step ends when the Steering is at
// its goal. The facing point (half a unit from the waypoint that way) is
// derived again on binding and at every start, so a value read from a file
// is replaced. A mover without Steering (or actuator) is reported once and
// the step is not started.
// XML: "Float32" "RotAngle", "Vector3f" "Position" (the facing point).
class PatrolFace final : public PatrolEventKind<PatrolFace> {
 public:
  static constexpr const char* kKind = "Face";

  explicit PatrolFace(PatrolWaypoint* waypoint);

  // The members after the common ones, in file order.
  template <class Self, class Visit>
  static void ForEachMember(Self& self, Visit visit) {
    visit("RotAngle", self.RotAngle);
    visit("Position", self.Position, "Vector3f");
  }

  mrl::Uint32 Update(double seconds, PatrolMover& mover) override;
  void Stop(PatrolMover& mover) override;
  void SetWaypoint(PatrolWaypoint* waypoint) override;

  float RotAngle = 0.0f;
  // The facing point.
  mrl::Vector3f Position;

 protected:
  bool CanDrive(PatrolMover& mover) override;
  bool Begin(PatrolMover& mover) override;
  void ReadMembers(const vlm::xml::Element& element) override;

 private:
  void DeriveFacingPoint();
  mrl::Vector3f WaypointPosition() const;
};

}  // namespace tvk
