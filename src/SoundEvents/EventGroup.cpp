/*
 * Builds and searches a tree of groups, each owning its child groups and event descriptions
 * through unique_ptr. Lookups go by index or exact name, and a slash path is resolved one group
 * per segment. GetEvent and GetEventByIndex hand a found description to the shared EventSystem,
 * which creates the instance and the handle. Loading and freeing sound data gather every
 * description below the group and pass them to the system.
 */
#include "SoundEvents/EventGroup.h"

#include "SoundEvents/EventSystem.h"

namespace snd {

Result EventGroup::GetInfo(int* index, std::string* name) const {
  if (index) *index = mIndex;
  if (name) *name = mName;
  return Result::Ok;
}

Result EventGroup::GetNumEvents(int& count) const {
  count = static_cast<int>(mEvents.size());
  return Result::Ok;
}

Result EventGroup::GetNumGroups(int& count) const {
  count = static_cast<int>(mGroups.size());
  return Result::Ok;
}

Result EventGroup::GetGroupByIndex(int index, EventGroup*& group) const {
  // Cleared first, so a failed lookup hands back null.
  group = nullptr;
  if (index < 0 || index >= static_cast<int>(mGroups.size())) return Result::EventNotFound;
  group = mGroups[static_cast<size_t>(index)].get();
  return Result::Ok;
}

Result EventGroup::GetGroup(const std::string& name, EventGroup*& group) const {
  group = nullptr;
  // Exact name match among direct children only; with duplicate names the first added wins.
  for (const auto& child : mGroups)
    if (child->mName == name) {
      group = child.get();
      return Result::Ok;
    }
  return Result::EventNotFound;
}

const EventDescription* EventGroup::FindEventDescription(const std::string& path) const {
  // Splits at the first slash and recurses: for "a/b/c" it looks for group "a", then resolves
  // "b/c" inside it. It ends at the event named "c".
  const size_t slash = path.find('/');
  if (slash == std::string::npos) {
    // Without a slash only this group's own events are searched, not its subgroups.
    for (const auto& event : mEvents)
      if (event->name == path) return event.get();
    return nullptr;
  }
  EventGroup* child = nullptr;
  if (GetGroup(path.substr(0, slash), child) != Result::Ok) return nullptr;
  return child->FindEventDescription(path.substr(slash + 1));
}

Result EventGroup::GetEvent(const std::string& path, unsigned mode, Event& event) {
  // Reset so that a failure returns an invalid handle rather than a previous value.
  event = Event();
  const EventDescription* description = FindEventDescription(path);
  if (!description) return Result::EventNotFound;
  // The system can still refuse: if it is not initialised, if the event has no files, or if the
  // instance limit is reached with the refuse behaviour.
  return mSystem.CreateInstance(*description, mode, event);
}

Result EventGroup::GetEventByIndex(int index, unsigned mode, Event& event) {
  event = Event();
  if (index < 0 || index >= static_cast<int>(mEvents.size())) return Result::EventNotFound;
  return mSystem.CreateInstance(*mEvents[static_cast<size_t>(index)], mode, event);
}

Result EventGroup::LoadEventData(int, unsigned) {
  std::vector<const EventDescription*> descriptions;
  CollectDescriptions(descriptions);
  // LoadBuffers skips descriptions that already have buffers, so calling this twice does no work
  // the second time. A file that cannot be read is only logged, and the result is still Ok.
  for (const EventDescription* description : descriptions)
    if (!description->stream) mSystem.LoadBuffers(*description);
  return Result::Ok;
}

Result EventGroup::FreeEventData(const Event* event, bool) {
  std::vector<const EventDescription*> descriptions;
  // With a handle, only that instance's description is passed on. The system then stops every
  // non-info instance of that event, not just this one.
  if (event) {
    const EventInstance* instance = EventSystem::Resolve(*event);
    if (!instance) return Result::InvalidHandle;
    descriptions.push_back(&instance->GetDescription());
  } else {
    CollectDescriptions(descriptions);
  }
  mSystem.FreeEventData(descriptions);
  return Result::Ok;
}

EventGroup& EventGroup::AddGroup(const std::string& name) {
  // The new group's index is the count before it is added, so siblings are numbered 0, 1, 2 in the
  // order they were added.
  mGroups.push_back(std::make_unique<EventGroup>(mSystem, name, static_cast<int>(mGroups.size())));
  return *mGroups.back();
}

EventDescription& EventGroup::AddEvent(EventDescription description) {
  // Each description sits behind a unique_ptr so its address stays fixed as the vector grows.
  // Instances hold references to it, and the system's buffer and info maps key on that address.
  mEvents.push_back(std::make_unique<EventDescription>(std::move(description)));
  return *mEvents.back();
}

void EventGroup::CollectDescriptions(std::vector<const EventDescription*>& out) const {
  // Depth first, with this group's own events ahead of those of its subgroups.
  for (const auto& event : mEvents) out.push_back(event.get());
  for (const auto& group : mGroups) group->CollectDescriptions(out);
}

}  // namespace snd
