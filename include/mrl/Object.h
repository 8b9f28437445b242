#pragma once
#include "mrl/Hash.h"
#include "mrl/ISerialisable.h"
#include "mrl/ObjectComponentTable.h"

namespace mrl {

// A game object: a name, the resource it was made from and a table of
// components. Objects are created, initialised, renamed and destroyed through
// the object manager, which owns them.
class Object : public ISerialisable {
 public:
  Object();
  ~Object() override;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Reading and writing an object file; the base object stores nothing.
  void Serialise(const FileInfo& file) const override;
  void Deserialise(const FileInfo& file) override;
  // Called once after the components have initialised, and once before
  // they shut down.
  virtual void Initialise();
  virtual void Shutdown();

  const Hash& GetName() const { return mName; }
  // The id of the object file it was made from; empty when none.
  const Hash& GetResource() const { return mResource; }
  ObjectComponentTable& GetComponents() { return mComponents; }
  const ObjectComponentTable& GetComponents() const { return mComponents; }

  // True from the first InitialiseObject on.
  bool IsInitialised() const { return mInitialised; }
  // True from the moment the object manager is asked to destroy it.
  bool IsDestroying() const { return mDestroying; }

 private:
  friend class ObjectManager;
  friend class ObjectComponentTable;

  Hash mName;
  Hash mResource;
  ObjectComponentTable mComponents;
  bool mInitialised = false;
  bool mDestroying = false;
  // Set when the components are being shut down: nothing may initialise after.
  bool mShutDown = false;
};

}  // namespace mrl
