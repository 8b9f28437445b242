#include "ObjectComponents/Type_Door.h"

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Type_GridObject.h"
#include "Physics/Body.h"
#include "mrl/ObjectManager.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

void BindDoorMembers(bind::Class<Type_Door, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Prop(
      "open", [](const Type_Door& door) { return door.IsOpen(); },
      [](Type_Door& door, bool open) { door.SetOpen(open); });
}

ScriptExtension::DoorEvent* FindDoorEvent(mrl::Object& object) {
  Type_Door* door = object.GetComponents().Get<Type_Door>();
  return door ? &door->OnDoorChange : nullptr;
}

// Object scripts that join "regdoorchange" hear the door of their object.
struct DoorEventSource {
  DoorEventSource() { ScriptExtension::SetEventSource<ScriptExtension::DoorChange>(&FindDoorEvent); }
};

const ComponentRegistrar<Type_Door> sRegistrar;
const ObjectGroupRegistrar<Type_Door> sGroup;
const ComponentAccessorBinding<Type_Door> sAccessors;
const ScriptClassBinding<Type_Door> sScriptClass(&BindDoorMembers);
const DoorEventSource sEventSource;

}  // namespace

// A closed door added to an object already in the grid blocks its cell now.
Type_Door::Type_Door(mrl::Object& owner) : MemberComponent(owner) { Type_GridObject::NoteChangeOf(owner); }

Type_Door::~Type_Door() = default;

void Type_Door::Initialise() {
  JoinTypeGroup(mrl::ComponentType<Type_Door>(), *this);
  UpdateBodyCollision();
}

void Type_Door::Shutdown() { LeaveTypeGroup(mrl::ComponentType<Type_Door>(), *this); }

void Type_Door::SetOpen(const bool& open) {
  if (open == mOpen) return;
  const bool newState = open;
  // A subscriber may destroy the door's object; the walk keeps the door's
  // memory until the state is stored.
  const mrl::ObjectManager::EventWalkScope walk;
  OnDoorChange.Fire(newState);
  mOpen = newState;
  UpdateBodyCollision();
  Type_GridObject::NoteChangeOf(*mObject);
}

void Type_Door::UpdateBodyCollision() {
  const Physics* physics = mObject->GetComponents().Get<Physics>();
  if (physics && physics->mBody) physics->mBody->mCollision = !mOpen;
}

void Type_Door::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  SaveValue(MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()}, "Open", mOpen);
}

void Type_Door::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  LoadValue(MemberReader{this, node ? node->ToElement() : vlm::xml::Element()}, "Open", mOpen);
  Type_GridObject::NoteChangeOf(*mObject);
}

}  // namespace tvk::OC
