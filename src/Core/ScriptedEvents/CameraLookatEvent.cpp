/*
 * Keeps a target point, duration and zoom. Begin hands them to the cinematic control, which does
 * the moving while the timed step counts down.
 */
#include "Core/ScriptedEvents/CameraLookatEvent.h"

#include "Core/ScriptedEventSystem.h"
#include "ObjectComponents/CinematicCamControl.h"

namespace tvk::SE {

CameraLookatEvent::CameraLookatEvent(const mrl::Vector3<float>& target, float duration, float zoom)
    : TimedEvent(duration), mTarget(target), mZoom(zoom) {}

// Without a cut-scene camera nothing is queued and the step only waits.
void CameraLookatEvent::Begin() {
  if (OC::CinematicCamControl* control = ScriptedEventSystem::GetCinematicControl())
    control->QueuePoint(mTarget, mDuration, mZoom);
}

const mrl::Hash& CameraLookatEvent::GetTypeName() const {
  static const mrl::Hash name("CameraLookatEvent");
  return name;
}

}  // namespace tvk::SE
