#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mrl/Delegate.h"
#include "mrl/Hash.h"
#include "mrl/Object.h"
#include "mrl/ObjectGroups.h"
#include "mrl/TypeName.h"

namespace mrl {

// Owns every game object, keyed by its name.
//
// Destruction is safe from anywhere: from inside OnObjectDestroy handlers,
// component Initialise and Shutdown, walks over a group and every event walk
// that holds an EventWalkScope. A Destroy asked for while another destruction
// is running is queued and carried out by the running one before it returns
// (so OnObjectDestroy never fires inside itself). An object is shut down at
// once but deleted only once no manager operation and no event walk is under
// way, so no one inside such a walk is left holding freed memory.
class ObjectManager {
 public:
  // Open one around every walk that fires events which may destroy objects:
  // collisions, messages, script calls, scripted events, perception, UI.
  // Objects destroyed while any scope is open are shut down and forgotten at
  // once (Get no longer finds them) but deleted only when the outermost
  // scope closes, so pointers the walk holds stay valid memory until it
  // ends; test them with IsDestroying before use. Scopes nest freely.
  class EventWalkScope {
   public:
    EventWalkScope();
    explicit EventWalkScope(ObjectManager& manager);
    ~EventWalkScope();
    EventWalkScope(const EventWalkScope&) = delete;
    EventWalkScope& operator=(const EventWalkScope&) = delete;

   private:
    ObjectManager& mManager;
  };

  static ObjectManager& Instance();

  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  // Creates an object of a registered type under a free name. When the
  // resource id names a file the file system knows, the object reads it
  // (its template). The object is not initialised. Null, with a log line,
  // for an unknown type, an empty name or a name already in use.
  Object* CreateUninitialised(const Hash& type, const Hash& name, const Hash& resource = Hash());
  // The same with the bare class name of T as the type ("XMLObject").
  template <typename T>
  Object* CreateUninitialised(const Hash& name, const Hash& resource = Hash()) {
    return CreateUninitialised(Hash(TypeName<T>()), name, resource);
  }

  // Initialises the object's components in ascending init order, then the
  // object. Components already initialised are left alone, so a second call
  // only initialises components added since. False for null or for an
  // object being destroyed.
  bool InitialiseObject(Object* object);

  // The live object of that name, or null. An object being destroyed stays
  // reachable until its components have shut down.
  Object* Get(const Hash& name) const;

  // Fires OnObjectDestroy, shuts the object and then its components down (in
  // descending init order), forgets the name (also in every group) and
  // deletes the object, or, inside an event walk, leaves the deletion to the
  // end of the outermost walk. A name that no object has does nothing, and
  // so does destroying an object that is already being destroyed.
  void Destroy(const Hash& name);
  void Destroy(Object* object);
  // Destroys every object (game shutdown, tests).
  void DestroyAll();
  // True from the Destroy call until the object is deleted. Only compares
  // the pointer, so any pointer may be asked about.
  bool IsDestroying(const Object* object) const;

  // Gives the object a new name; its components hear OnObjectRenamed and
  // every group that lists the old name lists the new one in its place.
  // False when the old name is unknown, or the new one empty or taken.
  bool Rename(const Hash& oldName, const Hash& newName);

  size_t GetObjectCount() const { return mObjects.size(); }
  ObjectGroups& GetGroups() { return mGroups; }
  const ObjectGroups& GetGroups() const { return mGroups; }

  // True while an event walk (or a manager operation) holds deletions back.
  bool IsInEventWalk() const { return mBusyDepth > 0; }

  // Fired with the object before it shuts down.
  DelegateList<Object*> OnObjectDestroy;
  // Fired with the object (shut down, its components still in their table)
  // right before its memory is released; handlers must only forget it.
  DelegateList<Object*> OnObjectDelete;

 private:
  friend class ObjectGroups;
  friend class ObjectComponentTable;

  ObjectManager();
  void DestroyNames(const std::vector<Hash>& names);
  void ProcessDestroyQueue();
  void ShutDownAndForget(Object* object);
  void DeletePending();
  // Deletes a component taken out of its table now, or at the end of the
  // outermost running walk.
  void DeleteComponent(ObjectComponent* component);

  std::unordered_map<uint32_t, Object*> mObjects;
  ObjectGroups mGroups;
  std::deque<Object*> mDestroyQueue;
  std::vector<Object*> mPendingDeletion;
  std::vector<ObjectComponent*> mPendingComponents;
  std::unordered_set<const Object*> mDestroying;
  int mBusyDepth = 0;
  bool mProcessingDestroyQueue = false;
};

}  // namespace mrl
