#pragma once
#include "Core/ScriptedEvents/TimedEvent.h"
#include "mrl/Vector3.h"

namespace tvk::SE {

// Turns the cut-scene camera towards a point: when it begins it queues the
// point on the camera's cinematic control, which moves the camera over the
// duration so that it views the point as it viewed its floor point before
// (a zoom moves the destination back along the camera's back axis). The
// step lasts the duration; without a cut-scene camera it only waits.
class CameraLookatEvent : public TimedEvent {
 public:
  CameraLookatEvent(const mrl::Vector3<float>& target, float duration, float zoom);
  void Begin() override;
  const mrl::Hash& GetTypeName() const override;

  const mrl::Vector3<float>& GetTarget() const { return mTarget; }
  float GetZoom() const { return mZoom; }

 protected:
  mrl::Vector3<float> mTarget;
  float mZoom;
};

}  // namespace tvk::SE
