#pragma once
#include <string_view>

#include "mrl/Hash.h"
#include "mrl/ISerialisable.h"
#include "mrl/TypeName.h"

namespace mrl {

class Object;

// The name a component type is registered and looked up under: by default its
// bare class name (tvk::OC::Transform is "Transform"). Specialise for a type
// that must be found under another name.
template <typename T>
struct ComponentTypeName {
  static constexpr std::string_view Get() { return TypeName<T>(); }
};

// The type Hash of a component class, built once on first use.
template <typename T>
const Hash& ComponentType() {
  static const Hash type(ComponentTypeName<T>::Get());
  return type;
}

// One part of a game object. Components are created by the object registry's
// factory for their type, owned by their object's component table, and
// initialised and shut down by the object manager in init order.
class ObjectComponent : public ISerialisable {
 public:
  explicit ObjectComponent(Object& owner);
  ~ObjectComponent() override;
  ObjectComponent(const ObjectComponent&) = delete;
  ObjectComponent& operator=(const ObjectComponent&) = delete;

  // Reading and writing a component file; by default the component has
  // nothing to store.
  void Serialise(const FileInfo& file) const override;
  void Deserialise(const FileInfo& file) override;
  // Called after the owning object has taken its new name.
  virtual void OnObjectRenamed(const Hash& oldName, const Hash& newName);
  // Called on each component still in the table after another component of
  // the same object was removed from it (ObjectComponentTable::Remove): the
  // removed one has shut down but is not yet deleted, so a component that
  // keeps a pointer into it can let go here. Not called when the whole object
  // goes. By default nothing is kept.
  virtual void OnSiblingRemoved(ObjectComponent& removed);
  virtual void Initialise() = 0;
  virtual void Shutdown() = 0;

  Object* GetObject() const { return mObject; }
  // The Hash the component was created under (its class name).
  const Hash& GetType() const { return mType; }
  // The id of the component file it was made from; empty when none.
  const Hash& GetResource() const { return mResource; }
  bool IsInitialised() const { return mInitialised; }

  // An object's components initialise in ascending and shut down in
  // descending init order. Object files set it ("initorder").
  int mInitOrder = 0;
  Object* const mObject;

 private:
  friend class ObjectComponentTable;

  Hash mType;
  Hash mResource;
  bool mInitialised = false;
};

}  // namespace mrl
