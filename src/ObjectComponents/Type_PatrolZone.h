#pragma once
#include <memory>
#include <vector>

#include "ObjectComponents/Type_ScriptedMovement.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

// A patrol zone: each mover picks its next destination at random, by its
// record's Mode:
//   0  a point in the area around "Position": a disc of "Radius"
//      ("ZoneType" 0), a "Length" (X) by "Width" (Z) rectangle (1), or
//      the centre alone (any other type); the point has no steps;
//   1  a valid waypoint of the zone, never the same bag slot twice running;
//   2  a valid waypoint of the zone, each once before any repeats.
// A mover's Mode comes from an "Instance" element for its name in the
// zone's file; without one it is 0.
//
// In Modes 1 and 2 a mover goes to its record's copy of the zone's waypoint,
// so movers at one waypoint each run its steps with their own state (the
// time waited, run-once and frequency counters); a waypoint's validity is
// the zone's own.
//
// XML: the waypoint list, "ZoneType", "Radius", "Length", "Width",
// "Position" ("Vector3f"), then one "Instance" per record ("ObjName",
// "Mode"). In the group "Type_PatrolZone" from Initialise to Shutdown.
class Type_PatrolZone final : public Type_ScriptedMovement {
 public:
  enum PickMode : mrl::Uint32 { MODE_AREA_POINT = 0, MODE_WAYPOINT = 1, MODE_EACH_WAYPOINT_ONCE = 2 };
  enum AreaShape : mrl::Uint32 { ZONE_DISC = 0, ZONE_RECTANGLE = 1 };

  class InstanceInfo final : public BaseInstanceInfo {
   public:
    using BaseInstanceInfo::Deserialise;
    using BaseInstanceInfo::Serialise;

    void Serialise(vlm::xml::Node* node) const override;
    void Deserialise(const vlm::xml::Node* node) override;

    // The destination in Mode 0: a point without steps.
    PatrolWaypoint CurrentPoint;
    mrl::Uint32 Mode = MODE_AREA_POINT;
    // The bag slot picked last (Mode 1).
    mrl::Uint32 LastPick = 0;
    // Indices of the zone's waypoints still to pick from (not saved).
    std::vector<mrl::Uint32> WaypointBag;
  };

  explicit Type_PatrolZone(mrl::Object& owner);
  ~Type_PatrolZone() override;

  bool OnWaypointReached(ScriptedMovement& mover, PatrolWaypoint& reached) override;
  // A zone never advances: the next GetCurrentWaypoint picks anew.
  mrl::Uint32 AdvanceWaypoint(ScriptedMovement& mover) override;
  // Picks a new destination on every call.
  PatrolWaypoint* GetCurrentWaypoint(ScriptedMovement& mover) override;
  // Index and direction mean nothing in a zone: picks as GetCurrentWaypoint.
  PatrolWaypoint* SetCurrentWaypoint(ScriptedMovement& mover, mrl::Uint32 index, mrl::Uint32 direction) override;

  // The mover's record; null when it has none.
  InstanceInfo* GetZoneInstance(const ScriptedMovement& mover) const;
  // The pick of GetCurrentWaypoint for a record.
  PatrolWaypoint* PickDestination(InstanceInfo& record);

  mrl::Uint32 ZoneType = ZONE_DISC;
  float Radius = 0.0f;
  float Length = 0.0f;
  float Width = 0.0f;
  mrl::Vector3<float> Position{0.0f, 0.0f, 0.0f};

 protected:
  std::unique_ptr<BaseInstanceInfo> MakeInstanceInfo() const override;
  const mrl::Hash& GetOwnGroup() const override;
  // "ZoneType", "Radius", "Length", "Width", "Position".
  void WriteMembers(vlm::xml::Element& element) const override;
  void ReadMembers(const vlm::xml::Element& element) override;

 private:
  mrl::Vector3<float> RandomAreaOffset() const;
  PatrolWaypoint* PickAreaPoint(InstanceInfo& record) const;
  PatrolWaypoint* PickWaypoint(InstanceInfo& record);
  PatrolWaypoint* MoverCopy(InstanceInfo& record, mrl::Uint32 index);
  void RefreshBag(InstanceInfo& record) const;
};

}  // namespace tvk::OC
