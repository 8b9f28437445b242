#pragma once
#include "Core/ScriptedEvents/TimedEvent.h"

namespace tvk::SE {

// Moves the cut-scene camera onto an object's exact position and
// orientation over the duration: the object's pose is read when the step
// begins. The object is held by name; without it, its Transform or a
// cut-scene camera the step only waits.
class CameraAlignToObject : public TimedEvent {
 public:
  CameraAlignToObject(const mrl::Object* object, float duration);
  void Begin() override;
  const mrl::Hash& GetTypeName() const override;

 private:
  mrl::Hash mObjectName;
};

}  // namespace tvk::SE
