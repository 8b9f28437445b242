/*
 * Holds named groups of object names, each list created on demand and owned here; the object
 * manager destroys a group's objects on request and calls back to drop or rename a name in every
 * group.
 */
#include "mrl/ObjectGroups.h"

#include <vector>

#include "mrl/ObjectManager.h"

namespace mrl {

ObjectGroups::ObjectGroups(ObjectManager& manager) : mManager(manager) {}

ObjectNameList* ObjectGroups::Create(const Hash& name) {
  std::unique_ptr<ObjectNameList>& list = mGroups[name.GetValue()];
  if (!list) list = std::make_unique<ObjectNameList>();
  return list.get();
}

ObjectNameList* ObjectGroups::Get(const Hash& name) const {
  const auto found = mGroups.find(name.GetValue());
  return found == mGroups.end() ? nullptr : found->second.get();
}

void ObjectGroups::DestroyObjectsInList(const Hash& name) {
  const ObjectNameList* list = Get(name);
  if (!list || list->IsEmpty()) return;
  // Copied first: each destroyed object is removed from every group, which would change this list
  // while it is walked.
  const std::vector<Hash> names(list->Begin(), list->End());
  mManager.DestroyNames(names);
}

void ObjectGroups::RemoveFromAll(const Hash& objectName) {
  for (auto& [key, list] : mGroups) list->Remove(objectName);
}

void ObjectGroups::RenameInAll(const Hash& oldName, const Hash& newName) {
  for (auto& [key, list] : mGroups) list->Rename(oldName, newName);
}

}  // namespace mrl
