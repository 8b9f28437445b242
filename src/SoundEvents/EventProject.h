#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SoundEvents/EventGroup.h"
#include "SoundEvents/Result.h"

namespace snd {

class EventSystem;

// One loaded project file: its top groups, in file order.
class EventProject {
 public:
  EventProject(EventSystem& system, const std::string& name) : mSystem(system), mRoot(system, name, 0) {}

  Result GetInfo(std::string* name) const;
  Result GetNumGroups(int& count) const;
  // cacheEvents is accepted for callers that pass it: events are always cached.
  Result GetGroupByIndex(int index, bool cacheEvents, EventGroup*& group) const;
  Result GetGroup(const std::string& name, bool cacheEvents, EventGroup*& group) const;
  // Frees the project's sound data and instances; the project stays loaded
  // until the system unloads it.
  Result Release();

  // The top groups are the children of a root group named after the project.
  EventGroup& GetRoot() { return mRoot; }
  const std::string& GetName() const { return mRoot.GetName(); }

 private:
  EventSystem& mSystem;
  EventGroup mRoot;
};

}  // namespace snd
