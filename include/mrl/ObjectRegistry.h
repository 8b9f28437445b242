#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "mrl/Hash.h"
#include "mrl/ObjectComponent.h"

namespace mrl {

class Object;

// The factories of object types and component types, keyed by the Hash of
// the type name. Types register from static initialisers of any library or
// the program; the registry lives in the base library and is built on first
// use, so the order in which libraries initialise does not matter. The first
// registration of a name wins; later ones are refused and reported as such.
class ObjectRegistry {
 public:
  // Builds a component owned by the given object; null when it cannot.
  using ComponentFactory = ObjectComponent* (*)(Object& owner);
  // Builds an object; the object manager gives it its name and resource
  // afterwards, so a factory may ignore both.
  using ObjectFactory = Object* (*)(const Hash& name, const Hash& resource);
  using PlainObjectFactory = Object* (*)();

  static ObjectRegistry& Instance();

  // True when the factory was taken, false when the name was already
  // registered (the registry is then unchanged) or the factory is null.
  bool RegisterComponent(const Hash& type, ComponentFactory factory);
  bool RegisterObject(const Hash& type, ObjectFactory factory);
  bool RegisterObject(const Hash& type, PlainObjectFactory factory);

  // Registers T under its component type name with a factory that calls
  // T's constructor with the owning object.
  template <typename T>
  bool RegisterComponentType() {
    return RegisterComponent(ComponentType<T>(), [](Object& owner) -> ObjectComponent* { return new T(owner); });
  }

  bool IsComponentRegistered(const Hash& type) const;
  bool IsObjectRegistered(const Hash& type) const;

  // Null when the type is unknown or its factory gives nothing.
  ObjectComponent* CreateComponent(const Hash& type, Object& owner) const;
  Object* CreateObject(const Hash& type, const Hash& name, const Hash& resource) const;

 private:
  ObjectRegistry() = default;

  std::unordered_map<uint32_t, ComponentFactory> mComponentFactories;
  std::unordered_map<uint32_t, std::function<Object*(const Hash&, const Hash&)>> mObjectFactories;
};

}  // namespace mrl

#define MRL_REGISTRY_CONCAT_INNER(a, b) a##b
#define MRL_REGISTRY_CONCAT(a, b) MRL_REGISTRY_CONCAT_INNER(a, b)

// Registers a component class at static initialisation, at namespace scope of
// the class's source file:
//   MRL_REGISTER_COMPONENT(tvk::OC::Transform);
#define MRL_REGISTER_COMPONENT(Type)                                                        \
  [[maybe_unused]] static const bool MRL_REGISTRY_CONCAT(sMrlComponentRegistered, __LINE__) = \
      ::mrl::ObjectRegistry::Instance().RegisterComponentType<Type>()
