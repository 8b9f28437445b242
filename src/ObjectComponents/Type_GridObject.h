#pragma once
#include "Core/LevelGridObject.h"
#include "mrl/Vector3.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

// Puts its object on the level grid: cell queries (areas, occupancy, path
// costs, regions) see only objects that carry one. The grid files the
// object by the position it points at, the Transform's position, or the
// snapped position of the object's Type_Waypoint, and re-files it every
// frame while "GridUpdate" is set.
//
// In the group "Type_GridObject" from Initialise to the destructor; in the
// grid from Initialise to Shutdown, and only while it has a position.
class Type_GridObject final : public MemberComponent, public LevelGridObject {
 public:
  explicit Type_GridObject(mrl::Object& owner);
  ~Type_GridObject() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  void Initialise() override;
  void Shutdown() override;
  // The Transform whose position it follows was removed: it follows nothing
  // and leaves the grid. A followed waypoint stays followed. A Transform
  // added back later is not followed until the object is initialised again.
  // Any other component that leaves may have decided what the object blocks:
  // the grid notes the cell.
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;
  // "GridUpdate" (Boolean).
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // Files the object by this position from now on (a waypoint's). While the
  // object is in the grid it is re-filed at once, so a grid object that does
  // not move is not left in the cell of its old position.
  void FollowPosition(const mrl::Vector3<float>* position);
  // Back to the Transform's position (the waypoint it followed is going);
  // without a Transform the object leaves the grid.
  void FollowTransform();

  bool IsInGrid() const { return mInGrid; }

  // Something of the object that decides what it blocks in its cell changed
  // (a door's state, a wall tag added): the grid notes the cell, so path
  // searches read it again. Nothing when the object is not in the grid.
  static void NoteChangeOf(mrl::Object& object);

 private:
  void JoinGrid();
  void LeaveGrid();

  bool mInGrid = false;
};

}  // namespace tvk::OC
