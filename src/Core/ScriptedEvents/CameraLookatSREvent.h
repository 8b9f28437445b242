#pragma once
#include "Core/ScriptedEvents/CameraLookatEvent.h"

namespace tvk::OC {
class Type_ScriptedRegion;
}

namespace tvk::SE {

// A look at a scripted region: its object's position, or one of its zone
// points, read when the step is made.
class CameraLookatSREvent : public CameraLookatEvent {
 public:
  CameraLookatSREvent(const OC::Type_ScriptedRegion& region, float duration, float zoom);
  CameraLookatSREvent(const OC::Type_ScriptedRegion& region, int index, float duration, float zoom);
  const mrl::Hash& GetTypeName() const override;
};

}  // namespace tvk::SE
