#pragma once
#include "AI/PatrolEvent.h"

namespace tvk {

// Waits a time drawn at each start, uniformly between MinWaitTime and
// MaxWaitTime (in either order). Ends on the first update that takes the
// elapsed time past it; Stop sets the elapsed time back to 0.
// XML: "Float32" "MinWaitTime", "Float32" "MaxWaitTime".
class PatrolWait final : public PatrolEvent {
 public:
  static constexpr const char* kKind = "Wait";

  explicit PatrolWait(PatrolWaypoint* waypoint) : PatrolEvent(waypoint) {}

  std::unique_ptr<PatrolEvent> Clone() const override;
  const char* GetKindName() const override { return kKind; }
  mrl::Uint32 Update(double seconds, PatrolMover& mover) override;
  void Stop(PatrolMover& mover) override;

  float GetDuration() const { return mDuration; }
  float GetElapsed() const { return mElapsed; }

  float MinWaitTime = 0.0f;
  float MaxWaitTime = 0.0f;

 protected:
  bool Begin(PatrolMover& mover) override;
  void WriteMembers(vlm::xml::Element& element) const override;
  void ReadMembers(const vlm::xml::Element& element) override;

 private:
  float mDuration = 0.0f;
  float mElapsed = 0.0f;
};

}  // namespace tvk
