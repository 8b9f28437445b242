#include "mrl/ObjectComponentTable.h"

#include <algorithm>

#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectManager.h"
#include "mrl/ObjectRegistry.h"

namespace mrl {

ObjectComponentTable::ObjectComponentTable(Object& owner) : mOwner(owner) {}

ObjectComponentTable::~ObjectComponentTable() { DeleteAll(); }

ObjectComponent* ObjectComponentTable::Get(const Hash& type) const {
  for (ObjectComponent* component : mComponents)
    if (component->mType == type) return component;
  return nullptr;
}

bool ObjectComponentTable::Contains(const ObjectComponent* component) const {
  return std::find(mComponents.begin(), mComponents.end(), component) != mComponents.end();
}

ObjectComponent* ObjectComponentTable::Add(const Hash& type, const Hash& resource) {
  ObjectComponent* component = AddUninitialised(type, resource);
  if (component && mOwner.mInitialised) Initialise(component);
  return component;
}

ObjectComponent* ObjectComponentTable::AddUninitialised(const Hash& type, const Hash& resource) {
  if (mOwner.mDestroying) {
    MRL_LOG(LOG_WARNING) << "Component " << type.GetText() << " not added: object " << mOwner.mName.GetText()
                         << " is being destroyed";
    return nullptr;
  }
  if (Get(type)) {
    MRL_LOG(LOG_WARNING) << "Object " << mOwner.mName.GetText() << " already has a component " << type.GetText();
    return nullptr;
  }
  ObjectComponent* component = ObjectRegistry::Instance().CreateComponent(type, mOwner);
  if (!component) {
    if (!ObjectRegistry::Instance().IsComponentRegistered(type))
      MRL_LOG(LOG_ERROR) << "Unknown component type " << type.GetText();
    return nullptr;
  }
  component->mType = type;
  component->mResource = resource;
  mComponents.push_back(component);

  if (!resource.IsEmpty()) {
    if (const FileInfo* file = FileSystem::Instance().GetResource(resource))
      component->Deserialise(*file);
    else
      MRL_LOG(LOG_WARNING) << "Unknown resource " << resource.GetText() << " for component " << type.GetText();
  }
  return component;
}

bool ObjectComponentTable::Remove(const Hash& type) {
  ObjectComponent* component = Get(type);
  if (!component) return false;
  // Out of the table first: a Shutdown that removes it again finds nothing.
  mComponents.erase(std::find(mComponents.begin(), mComponents.end(), component));
  if (component->mInitialised) {
    component->mInitialised = false;
    component->Shutdown();
  }
  NotifySiblingsOfRemoval(*component);
  ObjectManager::Instance().DeleteComponent(component);
  return true;
}

void ObjectComponentTable::NotifySiblingsOfRemoval(ObjectComponent& removed) {
  // A sibling's handler may remove further components: each is told only
  // while it is still in the table, and the walk runs over a copy.
  const List siblings = mComponents;
  for (ObjectComponent* sibling : siblings)
    if (Contains(sibling)) sibling->OnSiblingRemoved(removed);
}

ObjectComponentTable::List ObjectComponentTable::SortedByInitOrder() const {
  List sorted = mComponents;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ObjectComponent* a, const ObjectComponent* b) { return a->mInitOrder < b->mInitOrder; });
  return sorted;
}

void ObjectComponentTable::Initialise(ObjectComponent* component) {
  if (mOwner.mShutDown) return;
  component->Initialise();
  component->mInitialised = true;
  // The object was destroyed from inside this Initialise after the other
  // components had shut down: this one must not stay initialised.
  if (mOwner.mShutDown && Contains(component)) {
    component->mInitialised = false;
    component->Shutdown();
  }
}

void ObjectComponentTable::InitialiseAll() {
  for (ObjectComponent* component : SortedByInitOrder()) {
    if (mOwner.mDestroying) return;
    // A component removed by an earlier one's Initialise is gone; only the
    // pointer is compared, never followed.
    if (!Contains(component) || component->mInitialised) continue;
    Initialise(component);
  }
}

void ObjectComponentTable::ShutdownAll() {
  const List sorted = SortedByInitOrder();
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    ObjectComponent* component = *it;
    if (!Contains(component) || !component->mInitialised) continue;
    component->mInitialised = false;
    component->Shutdown();
  }
}

void ObjectComponentTable::DeleteAll() {
  // Destructors may remove or (rarely) add components: repeat until empty.
  while (!mComponents.empty()) {
    const List sorted = SortedByInitOrder();
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
      ObjectComponent* component = *it;
      const auto found = std::find(mComponents.begin(), mComponents.end(), component);
      if (found == mComponents.end()) continue;
      mComponents.erase(found);
      delete component;
    }
  }
}

}  // namespace mrl
