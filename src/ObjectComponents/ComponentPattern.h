#pragma once
// What every object component of the game shares, told once:
//
//   - its type Hash is the Hash of its bare class name ("Transform"),
//     mrl::ComponentType<T>(), built once on first use;
//   - ComponentRegistrar<T> registers its factory under that Hash (the first
//     registration of a name wins);
//   - ObjectGroupRegistrar<T> (type tags) creates the object group of that
//     name before any object exists;
//   - ComponentAccessorBinding<T> adds "add<Name>" (no argument, or a
//     resource id), "get<Name>" and "removecmp" to the script class Object;
//   - ScriptClassBinding<T> makes the script class "<Name>" in the table
//     "tvk", without a constructor, and lets the component bind its members.
//
// A component's source file holds these start-up objects first, in that
// order, for instance:
//
//   namespace {
//   const ComponentRegistrar<Transform> sRegistrar;
//   const ComponentAccessorBinding<Transform> sAccessors;
//   const ScriptClassBinding<Transform> sScriptClass(&BindTransformMembers);
//   }
//
// Script instances wrap components without owning them. When a component is
// removed through "removecmp", or its object is destroyed, every instance of
// it refuses further use with a script error (the binding layer's guard,
// armed by the object class, see Tools/ObjectSqWrapper).
#include <Bind/Bind.h>

#include <string>

#include "Tools/ObjectSqWrapper.h"
#include "Tools/ScriptEngine.h"
#include "mrl/FileInfo.h"
#include "mrl/Object.h"
#include "mrl/ObjectComponent.h"
#include "mrl/ObjectRegistry.h"
#include "mrl/TypeName.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

class Transform;

template <class T>
struct ComponentRegistrar {
  ComponentRegistrar() { mrl::ObjectRegistry::Instance().RegisterComponentType<T>(); }
};

// Creates the object group named after the component class.
void CreateTypeGroup(const mrl::Hash& type);

template <class T>
struct ObjectGroupRegistrar {
  ObjectGroupRegistrar() { CreateTypeGroup(mrl::ComponentType<T>()); }
};

// "removecmp" on the script class Object: the same for every component, so
// every accessor binding binds the one function again.
void BindRemoveComponentMethod(bind::Class<ObjectSqWrapper>& objectClass);

template <class T>
struct ComponentAccessorBinding {
  ComponentAccessorBinding() {
    ScriptEngine& engine = CreateScriptEngine();
    if (!engine.IsOpen()) return;
    // The component's class must exist before an accessor can hand out an
    // instance of it; ScriptClassBinding names it afterwards.
    bind::Class<T, mrl::ObjectComponent> componentClass(engine.GetVM());
    (void)componentClass;
    const std::string name(mrl::TypeName<T>());
    bind::Class<ObjectSqWrapper> objectClass(engine.GetVM());
    objectClass.Func(("add" + name).c_str(), [](mrl::Object& object) { return object.GetComponents().Add<T>(); })
        .Func(("add" + name).c_str(),
              [](mrl::Object& object, const std::string& resource) {
                return object.GetComponents().Add<T>(mrl::Hash(resource));
              })
        .Func(("get" + name).c_str(), [](mrl::Object& object) { return object.GetComponents().Get<T>(); });
    BindRemoveComponentMethod(objectClass);
  }
};

template <class T>
struct ScriptClassBinding {
  using MemberBinder = void (*)(bind::Class<T, mrl::ObjectComponent>&);

  // Without a binder the class is empty (the plain type tags).
  explicit ScriptClassBinding(MemberBinder bindMembers = nullptr) {
    ScriptEngine& engine = CreateScriptEngine();
    if (!engine.IsOpen()) return;
    const std::string name(mrl::TypeName<T>());
    bind::Class<T, mrl::ObjectComponent> scriptClass(engine.GetNamespace("tvk"), name.c_str());
    if (bindMembers) bindMembers(scriptClass);
  }
};

// Type groups: the names of the objects that carry a type tag. Joining
// expects the group that start-up created; leaving does nothing without it.
void JoinTypeGroup(const mrl::Hash& type, const mrl::ObjectComponent& component);
void LeaveTypeGroup(const mrl::Hash& type, const mrl::ObjectComponent& component);

// The component file of a component without members: a "Component" element
// with nothing in it. Reading opens the file and reads nothing. XML errors
// are logged at level 8; false then.
bool SaveEmptyComponentFile(const mrl::FileInfo& file);
bool LoadEmptyComponentFile(const mrl::FileInfo& file);

// Typed members listed by a visitor: listMembers(component, visit) calls
// visit(name, member) for each member in file order, so one list serves
// writing and reading.
template <class Component, class ListMembers>
void SaveListedMembers(const Component& component, vlm::xml::Element& element, ListMembers listMembers) {
  const vlm::XMLTools::MemberWriter writer{&component, element};
  listMembers(component,
              [&writer](const char* name, const auto& value) { vlm::XMLTools::SaveValue(writer, name, value); });
}

template <class Component, class ListMembers>
void LoadListedMembers(Component& component, const vlm::xml::Element& element, ListMembers listMembers) {
  const vlm::XMLTools::MemberReader reader{&component, element};
  listMembers(component, [&reader](const char* name, auto& value) { vlm::XMLTools::LoadValue(reader, name, value); });
}

// The Transform of the component's object, looked up when the component
// initialises (so the order of the components in a file does not matter).
// Without one, logs at level 8 a line naming the object and the component,
// and gives null: the component then stays inert.
Transform* FindRequiredTransform(const mrl::ObjectComponent& component);

}  // namespace tvk::OC
