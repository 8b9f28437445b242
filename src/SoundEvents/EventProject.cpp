/*
 * A project wraps a root group named after it, and every group query forwards to that root, so the
 * top groups are its children. Release frees the sound data and instances of every event in the
 * tree, while the groups themselves remain.
 */
#include "SoundEvents/EventProject.h"

#include "SoundEvents/EventSystem.h"

namespace snd {

Result EventProject::GetInfo(std::string* name) const {
  if (name) *name = GetName();
  return Result::Ok;
}

Result EventProject::GetNumGroups(int& count) const { return mRoot.GetNumGroups(count); }

Result EventProject::GetGroupByIndex(int index, bool, EventGroup*& group) const {
  return mRoot.GetGroupByIndex(index, group);
}

Result EventProject::GetGroup(const std::string& name, bool, EventGroup*& group) const {
  return mRoot.GetGroup(name, group);
}

Result EventProject::Release() {
  std::vector<const EventDescription*> descriptions;
  mRoot.CollectDescriptions(descriptions);
  mSystem.FreeEventData(descriptions);
  return Result::Ok;
}

}  // namespace snd
