#pragma once
#include <cstdint>
#include <string>

#include "SoundEvents/Result.h"
#include "SoundEvents/Types.h"

namespace snd {

class EventParameter;

// A handle on one event instance, handed out by EventGroup::GetEvent or
// EventSystem::GetEvent. Cheap to copy. It carries the generation of its
// slot: once the instance is released (or stolen, or the system released)
// every call answers InvalidHandle, and it never reaches a later instance
// that reuses the slot. A default handle is invalid.
class Event {
 public:
  Event() = default;

  // Starts from the beginning with one of the event's files, picked at
  // random; a started instance starts again.
  Result Start();
  // Immediately, or through the event's fade-out.
  Result Stop(bool immediate = false);
  // Ends the handle. A sounding instance fades out and is freed after.
  Result Release(bool freeEventData = false, bool waitUntilReady = true);
  Result SetPaused(bool paused);
  Result GetPaused(bool& paused) const;
  // EVENT_STATE_ bits; CHANNELSACTIVE while the instance sounds or is paused.
  Result GetState(unsigned& state) const;
  // Null pointers leave a value as it is. 2D events keep them for nothing.
  Result Set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation = nullptr);
  Result GetNumParameters(int& count) const;
  Result GetParameter(const std::string& name, EventParameter& parameter) const;
  Result GetParameterByIndex(int index, EventParameter& parameter) const;
  // The event's name and its path inside the project.
  Result GetInfo(std::string* name, std::string* path) const;

  bool operator==(const Event&) const = default;

 private:
  friend class EventSystem;
  Event(uint32_t system, uint32_t slot, uint32_t generation) : mSystem(system), mSlot(slot), mGeneration(generation) {}

  uint32_t mSystem = 0;
  uint32_t mSlot = 0;
  uint32_t mGeneration = 0;
};

}  // namespace snd
