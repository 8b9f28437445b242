#pragma once
#include <string>

#include "SoundEvents/Event.h"
#include "SoundEvents/Result.h"

namespace snd {

// A handle on one parameter of one event instance; valid while the instance is.
class EventParameter {
 public:
  EventParameter() = default;

  Result GetInfo(int* index, std::string* name) const;
  Result GetRange(float& min, float& max) const;
  // Clamped to the range; volume and pitch effects apply at once.
  Result SetValue(float value);
  Result GetValue(float& value) const;
  // Leaves the instance's sustain loop: the rest of the sound plays, then it
  // ends. Without a sustain loop it changes nothing.
  Result KeyOff();

 private:
  friend class Event;
  EventParameter(Event event, int index) : mEvent(event), mIndex(index) {}

  Event mEvent;
  int mIndex = -1;
};

}  // namespace snd
