/*
 * Registers the level-object component and its group; membership follows the component's lifetime
 * through its constructor and destructor, so Initialise and Shutdown have nothing to do.
 */
#include "ObjectComponents/Type_LevelObject.h"

#include "ObjectComponents/ComponentPattern.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<Type_LevelObject> sRegistrar;
const ObjectGroupRegistrar<Type_LevelObject> sGroup;
}  // namespace

Type_LevelObject::Type_LevelObject(mrl::Object& owner) : MemberlessComponent(owner) {
  JoinTypeGroup(mrl::ComponentType<Type_LevelObject>(), *this);
}

Type_LevelObject::~Type_LevelObject() { LeaveTypeGroup(mrl::ComponentType<Type_LevelObject>(), *this); }

}  // namespace tvk::OC
