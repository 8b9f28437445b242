/*
 * Owns every live object by name: objects are built through the type registry, optionally filled
 * from a resource, initialised, and later destroyed in two stages. Destroy queues an object, shuts
 * it down and removes its name from the map and from every group at once, but the delete itself
 * waits in a pending list while mBusyDepth is above zero. EventWalkScope raises that depth for its
 * lifetime, and the outermost scope to close deletes pending components first, then pending
 * objects.
 */
#include "mrl/ObjectManager.h"

#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectRegistry.h"

namespace mrl {

ObjectManager::EventWalkScope::EventWalkScope() : EventWalkScope(ObjectManager::Instance()) {}

ObjectManager::EventWalkScope::EventWalkScope(ObjectManager& manager) : mManager(manager) { ++mManager.mBusyDepth; }

ObjectManager::EventWalkScope::~EventWalkScope() {
  // Only the outermost scope deletes; inner scopes just unwind the count.
  if (--mManager.mBusyDepth == 0) mManager.DeletePending();
}

ObjectManager& ObjectManager::Instance() {
  // Never destroyed: objects left at exit are not torn down while other
  // libraries' statics (services, script engine) are already gone.
  static ObjectManager* instance = new ObjectManager();
  return *instance;
}

ObjectManager::ObjectManager() : mGroups(*this) {}

Object* ObjectManager::CreateUninitialised(const Hash& type, const Hash& name, const Hash& resource) {
  if (name.IsEmpty()) {
    MRL_LOG(LOG_ERROR) << "Cannot create an object of type " << type.GetText() << " without a name";
    return nullptr;
  }
  if (const Object* existing = Get(name)) {
    MRL_LOG(LOG_ERROR) << "Cannot create object " << name.GetText() << ": the name is taken by "
                       << existing->GetName().GetText();
    return nullptr;
  }
  if (!ObjectRegistry::Instance().IsObjectRegistered(type)) {
    MRL_LOG(LOG_ERROR) << "Unknown object type " << type.GetText();
    return nullptr;
  }
  Object* object = ObjectRegistry::Instance().CreateObject(type, name, resource);
  if (!object) {
    MRL_LOG(LOG_ERROR) << "Object type " << type.GetText() << " created no object for " << name.GetText();
    return nullptr;
  }
  // The object is entered in the map before its resource is read, so Get finds it during
  // Deserialise and a second create under the same name fails.
  object->mName = name;
  object->mResource = resource;
  mObjects.emplace(name.GetValue(), object);

  if (!resource.IsEmpty()) {
    EventWalkScope busy(*this);  // the template may destroy things while it is read
    if (const FileInfo* file = FileSystem::Instance().GetResource(resource))
      object->Deserialise(*file);
    else
      MRL_LOG(LOG_WARNING) << "Unknown resource " << resource.GetText() << " for object " << name.GetText();
  }
  return object;
}

bool ObjectManager::InitialiseObject(Object* object) {
  if (!object || object->mDestroying) return false;
  EventWalkScope busy(*this);
  // Set first: components that initialising components add are initialised
  // at once by the table.
  const bool firstTime = !object->mInitialised;
  object->mInitialised = true;
  object->mComponents.InitialiseAll();
  // Initialise runs once per object, while component initialisation runs on every call; a destroy
  // during either skips the rest and makes the call return false.
  if (firstTime && !object->mDestroying) object->Initialise();
  return !object->mDestroying;
}

Object* ObjectManager::Get(const Hash& name) const {
  const auto found = mObjects.find(name.GetValue());
  return found == mObjects.end() ? nullptr : found->second;
}

void ObjectManager::Destroy(const Hash& name) { Destroy(Get(name)); }

void ObjectManager::Destroy(Object* object) {
  if (!object || object->mDestroying) return;
  // Rejects an object that the map does not hold under its own name.
  if (Get(object->mName) != object) {
    MRL_LOG(LOG_WARNING) << "Object " << object->mName.GetText() << " is not owned by the object manager";
    return;
  }
  object->mDestroying = true;
  // mDestroying keeps the object until it is deleted, so IsDestroying reports true for the whole
  // time between this call and the delete.
  mDestroying.insert(object);
  mDestroyQueue.push_back(object);
  // A destruction already running takes this one in turn.
  if (mProcessingDestroyQueue) return;
  // The scope makes the deletes wait until the queue is drained; with no outer scope they run when
  // it closes.
  EventWalkScope busy(*this);
  ProcessDestroyQueue();
}

void ObjectManager::ProcessDestroyQueue() {
  mProcessingDestroyQueue = true;
  while (!mDestroyQueue.empty()) {
    Object* object = mDestroyQueue.front();
    mDestroyQueue.pop_front();
    ShutDownAndForget(object);
  }
  mProcessingDestroyQueue = false;
}

void ObjectManager::ShutDownAndForget(Object* object) {
  OnObjectDestroy.Fire(object);
  object->mShutDown = true;
  if (object->mInitialised) object->Shutdown();
  object->mComponents.ShutdownAll();
  // After this Get no longer finds the name, but the object stays allocated until DeletePending.
  mObjects.erase(object->mName.GetValue());
  mGroups.RemoveFromAll(object->mName);
  mPendingDeletion.push_back(object);
}

void ObjectManager::DeleteComponent(ObjectComponent* component) {
  // While any scope is open a component is parked and deleted with the pending objects instead.
  if (mBusyDepth > 0)
    mPendingComponents.push_back(component);
  else
    delete component;
}

void ObjectManager::DeletePending() {
  // Destructors may destroy further objects: those join the list and are
  // deleted in a later round of this same loop. Removed components go first,
  // while the objects they may still name in their destructors exist.
  ++mBusyDepth;
  while (!mPendingDeletion.empty() || !mPendingComponents.empty()) {
    std::vector<ObjectComponent*> components;
    components.swap(mPendingComponents);
    for (ObjectComponent* component : components) delete component;
    std::vector<Object*> batch;
    batch.swap(mPendingDeletion);
    for (Object* object : batch) {
      OnObjectDelete.Fire(object);
      object->mComponents.DeleteAll();
      delete object;
      mDestroying.erase(object);
    }
  }
  --mBusyDepth;
}

void ObjectManager::DestroyNames(const std::vector<Hash>& names) {
  // One scope for the whole batch: the objects are deleted together once every name has been
  // destroyed.
  EventWalkScope busy(*this);
  for (const Hash& name : names) Destroy(name);
}

void ObjectManager::DestroyAll() {
  // Names are copied first because each Destroy erases from mObjects.
  std::vector<Hash> names;
  names.reserve(mObjects.size());
  for (const auto& [key, object] : mObjects) names.push_back(object->mName);
  DestroyNames(names);
}

bool ObjectManager::IsDestroying(const Object* object) const { return object && mDestroying.count(object) != 0; }

bool ObjectManager::Rename(const Hash& oldName, const Hash& newName) {
  Object* object = Get(oldName);
  if (!object || object->mDestroying) {
    MRL_LOG(LOG_WARNING) << "Cannot rename " << oldName.GetText() << ": no such object";
    return false;
  }
  if (newName.IsEmpty() || Get(newName)) {
    MRL_LOG(LOG_WARNING) << "Cannot rename " << oldName.GetText() << " to " << newName.GetText()
                         << ": the name is empty or taken";
    return false;
  }
  EventWalkScope busy(*this);
  const Hash previous = object->mName;
  mObjects.erase(previous.GetValue());
  object->mName = newName;
  mObjects.emplace(newName.GetValue(), object);
  mGroups.RenameInAll(previous, newName);
  // The components are walked over a copy, and each is checked again, so one removed by an earlier
  // callback is skipped.
  for (ObjectComponent* component : ObjectComponentTable::List(object->mComponents.Begin(), object->mComponents.End()))
    if (object->mComponents.Contains(component)) component->OnObjectRenamed(previous, newName);
  return true;
}

}  // namespace mrl
