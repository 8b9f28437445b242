/*
 * Adds up the seconds of each update and reports the step finished once the total reaches the
 * duration.
 */
#include "Core/ScriptedEvents/TimedEvent.h"

namespace tvk::SE {

TimedEvent::TimedEvent(float duration) : mDuration(duration) {}

bool TimedEvent::Update(float seconds) {
  mElapsed += seconds;
  // With a duration of 1 and updates of 0.4, the step finishes on the third update, at 1.2.
  return mElapsed >= mDuration;
}

const mrl::Hash& TimedEvent::GetTypeName() const {
  static const mrl::Hash name("TimedEvent");
  return name;
}

}  // namespace tvk::SE
