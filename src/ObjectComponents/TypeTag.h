#pragma once
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/MemberlessComponent.h"

namespace tvk::OC {

// A type tag without members: the object is of the kind while it carries the
// component, and its name is in the object group named after the class from
// Initialise to Shutdown. Tags with a particular step override Initialise or
// Shutdown and call these around it.
template <class T>
class TypeTag : public MemberlessComponent {
 public:
  explicit TypeTag(mrl::Object& owner) : MemberlessComponent(owner) {}

  void Initialise() override { JoinTypeGroup(mrl::ComponentType<T>(), *this); }
  void Shutdown() override { LeaveTypeGroup(mrl::ComponentType<T>(), *this); }
};

// The start-up objects of a plain tag: registration, group, accessors on
// Object and its empty script class.
template <class T>
struct TypeTagStartup {
  ComponentRegistrar<T> registrar;
  ObjectGroupRegistrar<T> group;
  ComponentAccessorBinding<T> accessors;
  ScriptClassBinding<T> scriptClass;
};

}  // namespace tvk::OC
