/*
 * Maps type hashes to factories for objects and for components; the object manager checks and
 * calls these to build objects, and creation returns null for any type not registered.
 */
#include "mrl/ObjectRegistry.h"

#include "mrl/LogManager.h"

namespace mrl {

ObjectRegistry& ObjectRegistry::Instance() {
  // Never destroyed: static destructors of other libraries may still create
  // or look up types while the program ends.
  static ObjectRegistry* instance = new ObjectRegistry();
  return *instance;
}

bool ObjectRegistry::RegisterComponent(const Hash& type, ComponentFactory factory) {
  if (!factory) {
    MRL_LOG(LOG_ERROR) << "Component type " << type.GetText() << " registered without a factory";
    return false;
  }
  // emplace keeps the first factory for a type, so a second registration returns false and changes
  // nothing.
  return mComponentFactories.emplace(type.GetValue(), factory).second;
}

bool ObjectRegistry::RegisterObject(const Hash& type, ObjectFactory factory) {
  if (!factory) {
    MRL_LOG(LOG_ERROR) << "Object type " << type.GetText() << " registered without a factory";
    return false;
  }
  return mObjectFactories.emplace(type.GetValue(), factory).second;
}

bool ObjectRegistry::RegisterObject(const Hash& type, PlainObjectFactory factory) {
  if (!factory) {
    MRL_LOG(LOG_ERROR) << "Object type " << type.GetText() << " registered without a factory";
    return false;
  }
  // A factory taking no arguments is wrapped so both kinds share one map; the name and resource
  // are ignored.
  return mObjectFactories.emplace(type.GetValue(), [factory](const Hash&, const Hash&) { return factory(); }).second;
}

bool ObjectRegistry::IsComponentRegistered(const Hash& type) const {
  return mComponentFactories.count(type.GetValue()) != 0;
}

bool ObjectRegistry::IsObjectRegistered(const Hash& type) const { return mObjectFactories.count(type.GetValue()) != 0; }

ObjectComponent* ObjectRegistry::CreateComponent(const Hash& type, Object& owner) const {
  const auto found = mComponentFactories.find(type.GetValue());
  return found == mComponentFactories.end() ? nullptr : found->second(owner);
}

Object* ObjectRegistry::CreateObject(const Hash& type, const Hash& name, const Hash& resource) const {
  const auto found = mObjectFactories.find(type.GetValue());
  // The factory gets only the name and resource; the object manager sets both on the object itself
  // afterwards.
  return found == mObjectFactories.end() ? nullptr : found->second(name, resource);
}

}  // namespace mrl
