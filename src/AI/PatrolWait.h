#pragma once
#include "AI/PatrolEventKind.h"

namespace tvk {

// Waits a time drawn at each start, uniformly between MinWaitTime and
// MaxWaitTime (in either order). Ends on the first update that takes the
// elapsed time past it; Stop sets the elapsed time back to 0.
// XML: "Float32" "MinWaitTime", "Float32" "MaxWaitTime".
class PatrolWait final : public PatrolEventKind<PatrolWait> {
 public:
  static constexpr const char* kKind = "Wait";

  using PatrolEventKind::PatrolEventKind;

  // The members after the common ones, in file order.
  template <class Self, class Visit>
  static void ForEachMember(Self& self, Visit visit) {
    visit("MinWaitTime", self.MinWaitTime);
    visit("MaxWaitTime", self.MaxWaitTime);
  }

  mrl::Uint32 Update(double seconds, PatrolMover& mover) override;
  void Stop(PatrolMover& mover) override;

  float GetDuration() const { return mDuration; }
  float GetElapsed() const { return mElapsed; }

  float MinWaitTime = 0.0f;
  float MaxWaitTime = 0.0f;

 protected:
  bool Begin(PatrolMover& mover) override;

 private:
  float mDuration = 0.0f;
  float mElapsed = 0.0f;
};

}  // namespace tvk
