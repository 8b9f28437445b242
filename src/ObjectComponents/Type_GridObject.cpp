/*
 * Keeps an object filed on the level grid through a position pointer: the Transform's, or one a
 * waypoint supplies through FollowPosition. Each change of pointer leaves the grid and may join
 * again, and mInGrid stops the grid from gaining or losing the object twice.
 */
#include "ObjectComponents/Type_GridObject.h"

#include "Core/LevelManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<Type_GridObject> sRegistrar;
const ObjectGroupRegistrar<Type_GridObject> sGroup;

// Null when there is no LevelManager service; JoinGrid then leaves the object out of the grid and
// mInGrid false.
LevelSystem* FindLevelGrid() {
  LevelManager* levels = mrl::Services::Get<LevelManager>();
  return levels ? &levels->mSystem : nullptr;
}

const mrl::Vector3<float>* TransformPosition(const mrl::ObjectComponent& component) {
  const Transform* transform = FindRequiredTransform(component);
  return transform ? &transform->mPosition : nullptr;
}
}  // namespace

// Refiling every frame stays on until "GridUpdate" is read as false.
Type_GridObject::Type_GridObject(mrl::Object& owner) : MemberComponent(owner) {
  mOwner = &owner;
  mGridUpdate = true;
}

Type_GridObject::~Type_GridObject() {
  // Deleted without a Shutdown (never the case through the component table)
  // the grid must still not keep a pointer to it.
  LeaveGrid();
  LeaveTypeGroup(mrl::ComponentType<Type_GridObject>(), *this);
}

void Type_GridObject::Initialise() {
  JoinTypeGroup(mrl::ComponentType<Type_GridObject>(), *this);
  // A waypoint that initialised first has pointed the grid object at itself.
  if (!mPosition) mPosition = TransformPosition(*this);
  JoinGrid();
}

void Type_GridObject::Shutdown() {
  LeaveGrid();
  // Dropped so that the next Initialise looks the Transform up again, unless a waypoint has
  // pointed it elsewhere first.
  mPosition = nullptr;
}

void Type_GridObject::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  const auto* transform = dynamic_cast<const Transform*>(&removed);
  if (transform && mPosition == &transform->mPosition) {
    FollowPosition(nullptr);
    return;
  }
  // Any other removal only marks the cell, and only while the object is in the grid.
  NoteChangeOf(*mObject);
}

void Type_GridObject::NoteChangeOf(mrl::Object& object) {
  Type_GridObject* gridObject = object.GetComponents().Get<Type_GridObject>();
  if (!gridObject || !gridObject->mInGrid) return;
  if (LevelSystem* grid = FindLevelGrid()) grid->NoteObjectChanged(*gridObject);
}

void Type_GridObject::JoinGrid() {
  if (mInGrid || !mPosition) return;
  if (LevelSystem* grid = FindLevelGrid()) {
    grid->AddGridObject(this);
    mInGrid = true;
  }
}

void Type_GridObject::LeaveGrid() {
  if (!mInGrid) return;
  if (LevelSystem* grid = FindLevelGrid()) grid->RemoveGridObject(this);
  // Cleared even when the service is gone, so a later JoinGrid can add the object again.
  mInGrid = false;
}

void Type_GridObject::FollowPosition(const mrl::Vector3<float>* position) {
  const bool wasInGrid = mInGrid;
  LeaveGrid();
  mPosition = position;
  // Before Initialise and outside the grid only the pointer is stored: a waypoint that initialised
  // first sets its snapped position here, and Initialise then keeps it instead of the Transform's.
  if (wasInGrid || IsInitialised()) JoinGrid();
}

void Type_GridObject::FollowTransform() {
  FollowPosition(IsInitialised() ? TransformPosition(*this) : nullptr);
}

void Type_GridObject::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  SaveValue(MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()}, "GridUpdate", mGridUpdate);
}

void Type_GridObject::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  LoadValue(MemberReader{this, node ? node->ToElement() : vlm::xml::Element()}, "GridUpdate", mGridUpdate);
}

}  // namespace tvk::OC
