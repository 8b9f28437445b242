#pragma once
#include <string>

#include "AI/PatrolEventKind.h"

namespace tvk {

// Switches the mover to another patrol route: the object ScriptedTypeName
// with a Type_Patrol component, at its waypoint whose ID is WaypointID,
// walking in TransitionDirection (1 forward, 2 backward). The target is
// looked up in Prepare and again at every start; the step starts only when
// the route and the waypoint are found. Its update hands the switch to the
// mover (PatrolMover::RequestTransition), which leaves when the waypoint's
// steps have all finished. Only the waypoint's index is kept between start
// and update, never a pointer to the route.
// XML: "Uint32" "WaypointID", "Uint32" "TransitionDirection", "String"
// "ScriptedTypeName".
class PatrolTransition final : public PatrolEventKind<PatrolTransition> {
 public:
  static constexpr const char* kKind = "Transition";

  using PatrolEventKind::PatrolEventKind;

  void Prepare() override;
  // The members after the common ones, in file order.
  template <class Self, class Visit>
  static void ForEachMember(Self& self, Visit visit) {
    visit("WaypointID", self.WaypointID);
    visit("TransitionDirection", self.TransitionDirection);
    visit("ScriptedTypeName", self.ScriptedTypeName);
  }

  mrl::Uint32 Update(double seconds, PatrolMover& mover) override;

  // The index found at the last start.
  mrl::Uint32 GetWaypointIndex() const { return mWaypointIndex; }

  mrl::Uint32 WaypointID = 1;
  mrl::Uint32 TransitionDirection = 1;
  std::string ScriptedTypeName;

 protected:
  bool Begin(PatrolMover& mover) override;

 private:
  // Whether the target route exists; logs what is wrong with it.
  bool ResolveTarget(mrl::Uint32* waypointIndex) const;

  mrl::Uint32 mWaypointIndex = 0;
};

}  // namespace tvk
