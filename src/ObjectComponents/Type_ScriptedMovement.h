#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/PatrolWaypoint.h"
#include "ObjectComponents/MemberComponent.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLSerialisable.h"

namespace mrl {
class FileInfo;
}

namespace tvk::OC {

class ScriptedMovement;

// The base of the movement objects (patrol routes, patrol zones): objects
// placed in a level that say how other objects move. It owns the waypoint
// list (each waypoint with the steps run there) and one record per mover,
// keyed by the mover object's name. Each record holds the mover's own copy
// of the waypoints, so step state (frequency counters, run-once flags)
// belongs to each mover. How a mover advances is the subclass's business.
//
// XML: one "Waypoint" element per waypoint ("ID", "Position", "IsValid",
// then its "IncomingEvent" / "OutgoingEvent" steps); the subclasses add
// their own members and then one "Instance" element per record. A
// "Waypoint" without a "Position" is logged with its file and line and
// skipped (a mover would walk to the origin); an "Instance" without a name
// likewise. Waypoints without an ID get the smallest free one. An element
// that holds waypoints replaces the list and the records read before (an
// object template's), so a level object or a restored checkpoint that
// writes the whole component never doubles its waypoints.
//
// Initialise drops records whose mover object is gone, has no
// ScriptedMovement, names no movement object or moves by another one (a
// missing object is logged: the file named it); Shutdown lets every mover
// go. In the group "Type_ScriptedMovement" from Initialise to Shutdown.
class Type_ScriptedMovement : public MemberComponent {
 public:
  // One mover's state. The file forms are the standard "Component" file.
  class BaseInstanceInfo : public vlm::XMLSerialisable {
   public:
    BaseInstanceInfo();
    ~BaseInstanceInfo() override;
    BaseInstanceInfo(const BaseInstanceInfo&) = delete;
    BaseInstanceInfo& operator=(const BaseInstanceInfo&) = delete;

    using vlm::XMLSerialisable::Deserialise;
    using vlm::XMLSerialisable::Serialise;

    // "ObjName" (String); subclasses append their members after it.
    void Serialise(vlm::xml::Node* node) const override;
    void Deserialise(const vlm::xml::Node* node) override;
    // A document whose root "Component" holds the node form; XML errors
    // are logged at level 8 and give false.
    bool Serialise(const mrl::FileInfo& file) const;
    bool Deserialise(const mrl::FileInfo& file);

    std::string ObjName;
    // The mover's own copy of the route's waypoints (never saved).
    std::vector<PatrolWaypoint> mWaypoints;
  };

  using InstanceMap = std::map<std::string, std::unique_ptr<BaseInstanceInfo>>;

  explicit Type_ScriptedMovement(mrl::Object& owner);
  ~Type_ScriptedMovement() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  // Also joins and leaves the subclass's own group.
  void Initialise() override;
  void Shutdown() override;
  // The waypoint list, the subclass's members, then the records.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // Records by the mover object's name; null when there is none.
  BaseInstanceInfo* FindInstanceInfo(const mrl::Hash& objectName) const;
  BaseInstanceInfo* GetInstanceInfo(const ScriptedMovement& mover) const;
  // Gives the mover a record with its own copy of the waypoints; a mover
  // that has one (read from a saved form, say) keeps it unchanged.
  void AddInstance(const ScriptedMovement& mover);
  // Destroys the mover's record; nothing without one.
  void RemoveInstance(const ScriptedMovement& mover);

  // The mover has arrived at the waypoint (the one GetCurrentWaypoint gave
  // it): sets its direction and starts the waypoint's steps for it. True
  // while a step runs; false when none started (the mover moves on).
  virtual bool OnWaypointReached(ScriptedMovement& mover, PatrolWaypoint& reached) = 0;
  // Moves the mover on by the subclass's rule; the new direction.
  virtual mrl::Uint32 AdvanceWaypoint(ScriptedMovement& mover) = 0;
  // Where the mover heads now; null when nowhere (the mover stops).
  virtual PatrolWaypoint* GetCurrentWaypoint(ScriptedMovement& mover) = 0;
  // Makes the waypoint at the index current with the direction; null (and
  // nothing changed) when the index is outside the list.
  virtual PatrolWaypoint* SetCurrentWaypoint(ScriptedMovement& mover, mrl::Uint32 index, mrl::Uint32 direction) = 0;

  // Appends a copy of the waypoint. Into the type's own list the copy is
  // owned by the type and gets the smallest ID (from 1) not yet carried;
  // into any other list (a mover's copy) it keeps its ID and owner.
  void AddWaypoint(const PatrolWaypoint& waypoint, std::vector<PatrolWaypoint>& target);
  // The list position of the first waypoint with the ID; false when none.
  bool FindWaypointIndexById(mrl::Uint32 id, mrl::Uint32& index) const;
  // Waypoint 0's position; the origin without waypoints.
  mrl::Vector3<float> FirstWaypointPosition() const;

  const std::vector<PatrolWaypoint>& GetWaypoints() const { return mWaypoints; }
  std::vector<PatrolWaypoint>& GetWaypoints() { return mWaypoints; }
  const InstanceMap& GetInstances() const { return mInstances; }

 protected:
  // A new record of the subclass's type.
  virtual std::unique_ptr<BaseInstanceInfo> MakeInstanceInfo() const = 0;
  // The object group named after the subclass.
  virtual const mrl::Hash& GetOwnGroup() const = 0;
  // The subclass's members, between the waypoints and the records.
  virtual void WriteMembers(vlm::xml::Element& element) const = 0;
  virtual void ReadMembers(const vlm::xml::Element& element) = 0;

  std::vector<PatrolWaypoint> mWaypoints;
  InstanceMap mInstances;

 private:
  // The record of a new mover: its name and a copy of every waypoint.
  std::unique_ptr<BaseInstanceInfo> NewRecordFor(const std::string& objectName) const;
  mrl::Uint32 SmallestFreeId() const;
  void ReadWaypoints(const vlm::xml::Element& element);
  void ReadWaypoint(const vlm::xml::Element& element);
  // One "Instance" element per record, in name order.
  void WriteInstances(vlm::xml::Element& element) const;
  // Every "Instance" element: a record read from it, given the waypoints
  // and kept under its "name" attribute; a name met before keeps the first.
  void ReadInstances(const vlm::xml::Element& element);
  void DropStaleInstances();
  bool KeepsInstance(const std::string& objectName) const;
};

}  // namespace tvk::OC
