#pragma once
#include <memory>

#include "ObjectComponents/Type_ScriptedMovement.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

// A patrol route: movers walk its waypoints in order. At the ends "Loop"
// starts again at the first waypoint and "Backtrack" turns back; with both
// a mover goes 0 1 2 3 0 3 2 1 0 ..., with neither it stays at the last.
// Each mover's record keeps its waypoint index and its direction (0 not
// yet moving, 1 forward, 2 backward; also the step list that runs on
// arrival), written as "Instance" elements so that a saved route puts its
// patrollers back where they were.
//
// XML: the waypoint list, "Loop", "Backtrack", then one "Instance" per
// record ("ObjName", "WaypointIndex", "Direction" "PatrolDirection").
// Script class "Type_Patrol" in "tvk::OC" with "getrootpos"; in the group
// "Type_Patrol" from Initialise to Shutdown.
class Type_Patrol final : public Type_ScriptedMovement {
 public:
  class InstanceInfo final : public BaseInstanceInfo {
   public:
    using BaseInstanceInfo::Deserialise;
    using BaseInstanceInfo::Serialise;

    void Serialise(vlm::xml::Node* node) const override;
    void Deserialise(const vlm::xml::Node* node) override;

    mrl::Uint32 WaypointIndex = 0;
    mrl::Uint32 PatrolDirection = 0;
  };

  explicit Type_Patrol(mrl::Object& owner);
  ~Type_Patrol() override;

  bool OnWaypointReached(ScriptedMovement& mover, PatrolWaypoint& reached) override;
  mrl::Uint32 AdvanceWaypoint(ScriptedMovement& mover) override;
  PatrolWaypoint* GetCurrentWaypoint(ScriptedMovement& mover) override;
  PatrolWaypoint* SetCurrentWaypoint(ScriptedMovement& mover, mrl::Uint32 index, mrl::Uint32 direction) override;

  // The mover's record; null when it has none.
  InstanceInfo* GetPatrolInstance(const ScriptedMovement& mover) const;
  // Moves a record one waypoint on by the route's rule.
  void Advance(InstanceInfo& record) const;

  bool Loop = false;
  bool Backtrack = false;

 protected:
  std::unique_ptr<BaseInstanceInfo> MakeInstanceInfo() const override;
  const mrl::Hash& GetOwnGroup() const override;
  // "Loop", "Backtrack".
  void WriteMembers(vlm::xml::Element& element) const override;
  void ReadMembers(const vlm::xml::Element& element) override;
};

}  // namespace tvk::OC
