/*
 * Links a waypoint position to the object's Type_GridObject. Initialise joins the type group,
 * snaps mPosition to its cell centre and hands the grid object a pointer to mPosition. Deserialise
 * should come before Initialise so that the loaded position is the one snapped. Shutdown only
 * leaves the group. The destructor takes the pointer back.
 */
#include "ObjectComponents/Type_Waypoint.h"

#include "Core/LevelManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Type_GridObject.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<Type_Waypoint> sRegistrar;
const ObjectGroupRegistrar<Type_Waypoint> sGroup;
}  // namespace

Type_Waypoint::Type_Waypoint(mrl::Object& owner) : MemberComponent(owner) {}

Type_Waypoint::~Type_Waypoint() {
  // The grid object must not keep pointing at this waypoint's position once
  // its memory is gone ("removecmp" of the waypoint alone).
  Type_GridObject* gridObject = mObject->GetComponents().Get<Type_GridObject>();
  // Only when the grid object still points at this waypoint's own field is it sent back to its
  // Transform. A pointer set elsewhere is left alone.
  if (gridObject && gridObject->mPosition == &mPosition) gridObject->FollowTransform();
}

void Type_Waypoint::Initialise() {
  JoinTypeGroup(mrl::ComponentType<Type_Waypoint>(), *this);
  // Without a LevelManager service the position is used unsnapped.
  if (LevelManager* levels = mrl::Services::Get<LevelManager>()) levels->mSystem.SnapToCellCenter(mPosition);
  Type_GridObject* gridObject = mObject->GetComponents().Get<Type_GridObject>();
  // Without a grid object the error is logged, but the waypoint stays in its group.
  if (!gridObject) {
    MRL_LOG(mrl::LOG_ERROR) << "Object " << mObject->GetName().GetText()
                            << ": its Type_Waypoint component needs a Type_GridObject component to stand on the grid.";
    return;
  }
  // The grid object keeps this raw pointer into the component, which is why the destructor must
  // withdraw it.
  gridObject->FollowPosition(&mPosition);
}

void Type_Waypoint::Shutdown() { LeaveTypeGroup(mrl::ComponentType<Type_Waypoint>(), *this); }

void Type_Waypoint::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  SaveValue(MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()}, "Position", mPosition);
}

void Type_Waypoint::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  LoadValue(MemberReader{this, node ? node->ToElement() : vlm::xml::Element()}, "Position", mPosition);
}

}  // namespace tvk::OC
