#pragma once
#include <Bind/Life.h>

#include <memory>
#include <vector>

#include "mrl/Hash.h"
#include "mrl/Types.h"

namespace mrl {
class Object;
}

namespace tvk {

class ScriptEvent;

// One cut scene: its steps in order of appending, the step being played and
// the focus object that steps naming no object act on (held by name, so a
// destroyed focus object is simply gone). Scripts build it as "_seb" while
// an event script runs; a script that kept it gets a script error once it
// is deleted.
//
// A batch also records the input pauses and cut-scene camera switch-ons it
// holds, so that only the batch that took one gives it back.
class ScriptEventBatch : public bind::Tracked {
 public:
  // How far a frame's step of the batch got.
  enum class StepResult { Waiting, Finished, ShutDown };

  ScriptEventBatch();
  ScriptEventBatch(const ScriptEventBatch&) = delete;
  ScriptEventBatch& operator=(const ScriptEventBatch&) = delete;
  // Deletes the steps; ShutdownEvents must have run first when any began.
  ~ScriptEventBatch();

  // Initialises the step (one that refuses is deleted with a warning), hands
  // it this batch, begins it when it becomes the current step at once (the
  // first step of a new batch), and appends it. A batch already shut down
  // takes nothing.
  void Append(std::unique_ptr<ScriptEvent> event);

  // Plays the current step and every step after it that finishes within
  // the same frame's seconds. ShutDown when the batch was shut down from
  // inside one of its steps (a level unload); nothing of it may be touched
  // by the caller afterwards but its deletion.
  StepResult Step(float seconds);

  // Shuts every step down, first to last; a second call does nothing.
  void ShutdownEvents();
  bool IsShutDown() const { return mShutDown; }

  // The focus object while it lives; null otherwise.
  mrl::Object* GetFocusObject() const;
  void SetFocusObject(const mrl::Object* object);
  const mrl::Hash& GetFocusObjectName() const { return mFocusObjectName; }

  size_t GetEventCount() const { return mEvents.size(); }
  const ScriptEvent* GetEvent(size_t index) const { return mEvents.at(index).get(); }
  mrl::Uint32 GetCurrentIndex() const { return mCurrentIndex; }

  // Input pauses and camera switch-ons this batch took and has not given
  // back. The Drop functions let go of one; false when the batch holds none.
  bool DropHeldInputPause() { return Drop(mHeldInputPauses); }
  bool DropHeldCameraSwitchOn() { return Drop(mHeldCameraSwitchOns); }
  mrl::Uint32 mHeldInputPauses = 0;
  mrl::Uint32 mHeldCameraSwitchOns = 0;

 private:
  // Begins the current step unless it has begun already (a step appended
  // while the batch plays may become current in two ways).
  void BeginCurrent();
  static bool Drop(mrl::Uint32& held) {
    if (held == 0) return false;
    --held;
    return true;
  }

  std::vector<std::unique_ptr<ScriptEvent>> mEvents;
  mrl::Uint32 mCurrentIndex = 0;
  // The steps before this index have begun.
  mrl::Uint32 mBegunCount = 0;
  mrl::Hash mFocusObjectName;
  bool mShutDown = false;
};

}  // namespace tvk
