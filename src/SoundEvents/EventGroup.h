#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SoundEvents/Event.h"
#include "SoundEvents/Result.h"
#include "SoundEvents/Types.h"

namespace snd {

class EventSystem;

// A named group of events and subgroups, in the order of the project file.
class EventGroup {
 public:
  EventGroup(EventSystem& system, std::string name, int index) : mSystem(system), mName(std::move(name)), mIndex(index) {}

  // The group's position among its siblings and its name.
  Result GetInfo(int* index, std::string* name) const;
  Result GetNumEvents(int& count) const;
  Result GetNumGroups(int& count) const;
  Result GetGroupByIndex(int index, EventGroup*& group) const;
  Result GetGroup(const std::string& name, EventGroup*& group) const;
  // An event of this group by name, or of a subgroup by path "sub/name".
  Result GetEvent(const std::string& path, unsigned mode, Event& event);
  Result GetEventByIndex(int index, unsigned mode, Event& event);
  // Reads the sound of every event below this group that does not stream.
  // Loading also happens on demand at the first start.
  Result LoadEventData(int resource = 0, unsigned mode = EVENT_DEFAULT);
  // Stops and releases the instances of one event (or of every event below
  // this group when event is null) and frees their sound data.
  Result FreeEventData(const Event* event = nullptr, bool waitUntilReady = true);

  // Used while reading the project.
  EventGroup& AddGroup(const std::string& name);
  EventDescription& AddEvent(EventDescription description);
  const EventDescription* FindEventDescription(const std::string& path) const;
  const std::string& GetName() const { return mName; }
  void CollectDescriptions(std::vector<const EventDescription*>& out) const;

 private:
  EventSystem& mSystem;
  std::string mName;
  int mIndex;
  std::vector<std::unique_ptr<EventGroup>> mGroups;
  std::vector<std::unique_ptr<EventDescription>> mEvents;
};

}  // namespace snd
