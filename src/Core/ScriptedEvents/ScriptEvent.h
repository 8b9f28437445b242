#pragma once
#include "mrl/Hash.h"

namespace mrl {
class Object;
}

namespace tvk {

class ScriptEventBatch;

// One step of a cut scene. Its batch calls, in this order: Initialise when
// the step is appended (false: the step is dropped), Begin when it becomes
// the batch's current step, Update once or more a frame until it reports
// finished, End once after that, and Shutdown once when the batch goes,
// whether the step ran or not. By default a step is instant: it finishes in
// its first Update.
//
// Steps keep no object, component or Transform pointer from one call to
// the next: objects are held by name and looked up at each use, so a step
// whose object was destroyed meanwhile finds nothing and does nothing.
class ScriptEvent {
 public:
  ScriptEvent() = default;
  ScriptEvent(const ScriptEvent&) = delete;
  ScriptEvent& operator=(const ScriptEvent&) = delete;
  virtual ~ScriptEvent();

  virtual bool Initialise() { return true; }
  virtual void Shutdown() {}
  virtual void Begin() {}
  virtual void End() {}
  virtual bool Update(float seconds);

  // The class name, for log lines.
  virtual const mrl::Hash& GetTypeName() const;

  // The object of that name unless there is none or it is being destroyed.
  static mrl::Object* FindLiveObject(const mrl::Hash& name);

  // The batch that holds the step; null until it is appended.
  ScriptEventBatch* mBatch = nullptr;
};

}  // namespace tvk
