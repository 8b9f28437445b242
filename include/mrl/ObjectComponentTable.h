#pragma once
#include <cstddef>
#include <vector>

#include "mrl/Hash.h"
#include "mrl/ObjectComponent.h"

namespace mrl {

class Object;

// The components of one object, at most one per type, kept in the order they
// were added. The table owns them. A component is looked up by its type Hash
// (the Hash of its class name) and created through the object registry.
class ObjectComponentTable {
 public:
  using List = std::vector<ObjectComponent*>;
  using Iterator = List::const_iterator;

  explicit ObjectComponentTable(Object& owner);
  ~ObjectComponentTable();
  ObjectComponentTable(const ObjectComponentTable&) = delete;
  ObjectComponentTable& operator=(const ObjectComponentTable&) = delete;

  // The component of the type, or null when the object has none.
  ObjectComponent* Get(const Hash& type) const;
  template <typename T>
  T* Get() const {
    return static_cast<T*>(Get(ComponentType<T>()));
  }

  // Creates a component of the type through the registry and adds it; when
  // a resource id is given and the file system knows it, the component reads
  // that file first. Add initialises the component at once when the object
  // is already initialised; AddUninitialised never does (the caller sets it
  // up and the object manager initialises the object later). Null, with a
  // log line, for an unknown type, a type the object already has, or an
  // object that is being destroyed.
  ObjectComponent* Add(const Hash& type, const Hash& resource = Hash());
  ObjectComponent* AddUninitialised(const Hash& type, const Hash& resource = Hash());
  template <typename T>
  T* Add(const Hash& resource = Hash()) {
    return static_cast<T*>(Add(ComponentType<T>(), resource));
  }
  template <typename T>
  T* AddUninitialised(const Hash& resource = Hash()) {
    return static_cast<T*>(AddUninitialised(ComponentType<T>(), resource));
  }

  // Shuts the component down (when it was initialised) and deletes it; inside
  // an event walk (ObjectManager::EventWalkScope) the deletion waits for the
  // end of the outermost walk, as an object's does. Between the shutdown and
  // the deletion every component still in the table hears OnSiblingRemoved.
  // False when the object has no component of the type.
  bool Remove(const Hash& type);
  template <typename T>
  bool Remove() {
    return Remove(ComponentType<T>());
  }

  Iterator Begin() const { return mComponents.begin(); }
  Iterator End() const { return mComponents.end(); }
  Iterator begin() const { return Begin(); }
  Iterator end() const { return End(); }
  size_t Size() const { return mComponents.size(); }
  bool IsEmpty() const { return mComponents.empty(); }
  bool Contains(const ObjectComponent* component) const;

 private:
  friend class ObjectManager;
  friend class Object;

  // The components by ascending init order; equal orders keep the order of
  // addition. A snapshot: components may come and go while it is walked.
  List SortedByInitOrder() const;
  void Initialise(ObjectComponent* component);
  // Tells each component still in the table that `removed` has left it.
  void NotifySiblingsOfRemoval(ObjectComponent& removed);
  // Initialises every component that is not yet, in ascending init order;
  // stops when the object starts being destroyed.
  void InitialiseAll();
  // Shuts down every initialised component in descending init order.
  void ShutdownAll();
  // Deletes every component in descending init order; each one leaves the
  // table before its destructor runs, so it can still look up the others.
  void DeleteAll();

  Object& mOwner;
  List mComponents;
};

}  // namespace mrl
