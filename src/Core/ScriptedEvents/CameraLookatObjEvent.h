#pragma once
#include "Core/ScriptedEvents/CameraLookatEvent.h"

namespace tvk::OC {
class Transform;
}

namespace tvk::SE {

// A look at an object: its Transform's position when the step is made; the
// target does not follow the object afterwards.
class CameraLookatObjEvent : public CameraLookatEvent {
 public:
  CameraLookatObjEvent(const OC::Transform& objectTransform, float duration, float zoom);
  const mrl::Hash& GetTypeName() const override;
};

}  // namespace tvk::SE
