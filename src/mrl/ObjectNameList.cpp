/*
 * Keeps an ordered list of unique, non-empty names, with an index from each name's value to its
 * place in the list so that lookups, removals and renames need no scan; Add appends at the end.
 */
#include "mrl/ObjectNameList.h"

namespace mrl {

bool ObjectNameList::Add(const Hash& name) {
  if (name.IsEmpty() || Contains(name)) return false;
  mIndex.emplace(name.GetValue(), mNames.insert(mNames.end(), name));
  return true;
}

bool ObjectNameList::Remove(const Hash& name) {
  const auto found = mIndex.find(name.GetValue());
  if (found == mIndex.end()) return false;
  mNames.erase(found->second);
  mIndex.erase(found);
  return true;
}

bool ObjectNameList::Rename(const Hash& oldName, const Hash& newName) {
  const auto found = mIndex.find(oldName.GetValue());
  if (found == mIndex.end()) return false;
  // When the new name is empty or already listed, the old entry is dropped instead, leaving one
  // copy.
  if (newName.IsEmpty() || Contains(newName)) return Remove(oldName);
  const List::iterator position = found->second;
  *position = newName;
  mIndex.erase(found);
  mIndex.emplace(newName.GetValue(), position);
  return true;
}

bool ObjectNameList::Contains(const Hash& name) const { return mIndex.count(name.GetValue()) != 0; }

void ObjectNameList::Clear() {
  mNames.clear();
  mIndex.clear();
}

}  // namespace mrl
