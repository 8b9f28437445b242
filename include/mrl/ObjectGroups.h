#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "mrl/Hash.h"
#include "mrl/ObjectNameList.h"

namespace mrl {

class ObjectManager;

// Named lists of object names (the object manager's groups): components file
// their object's name under a group, and other code walks the group to find
// every object of a kind. Lists live as long as the groups, which are never
// removed.
class ObjectGroups {
 public:
  explicit ObjectGroups(ObjectManager& manager);
  ObjectGroups(const ObjectGroups&) = delete;
  ObjectGroups& operator=(const ObjectGroups&) = delete;

  // The group's list, created empty when the group does not exist yet.
  ObjectNameList* Create(const Hash& name);
  // The group's list, or null when there is no such group.
  ObjectNameList* Get(const Hash& name) const;

  // Destroys every object whose name the group lists, in list order. The
  // walk works on a copy of the names: objects that leave the group or are
  // destroyed by someone else meanwhile are simply skipped. A missing group
  // does nothing.
  void DestroyObjectsInList(const Hash& name);

 private:
  friend class ObjectManager;
  // Keeps the lists in step with the objects.
  void RemoveFromAll(const Hash& objectName);
  void RenameInAll(const Hash& oldName, const Hash& newName);

  ObjectManager& mManager;
  std::unordered_map<uint32_t, std::unique_ptr<ObjectNameList>> mGroups;
};

}  // namespace mrl
