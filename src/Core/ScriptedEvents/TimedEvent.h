#pragma once
#include "Core/ScriptedEvents/ScriptEvent.h"

namespace tvk::SE {

// A step that lasts its duration: finished in the first update at which the
// time it has been updated with reaches the duration (at once for 0 or
// less). The rest of that frame is not carried over to the next step.
class TimedEvent : public ScriptEvent {
 public:
  explicit TimedEvent(float duration);
  bool Update(float seconds) override;
  const mrl::Hash& GetTypeName() const override;

  float GetDuration() const { return mDuration; }
  float GetElapsed() const { return mElapsed; }

 protected:
  float mDuration;
  float mElapsed = 0.0f;
};

}  // namespace tvk::SE
