/*
 * Moves the cut-scene camera onto an object's pose. The constructor keeps only the object's name.
 * Begin looks up the object and the cinematic control at that moment, captures the camera's start
 * pose and appends one point with the object's position, orientation and the duration.
 */
#include "Core/ScriptedEvents/CameraAlignToObject.h"

#include "Core/ScriptedEventSystem.h"
#include "ObjectComponents/CinematicCamControl.h"
#include "ObjectComponents/Transform.h"
#include "mrl/Object.h"

namespace tvk::SE {

CameraAlignToObject::CameraAlignToObject(const mrl::Object* object, float duration) : TimedEvent(duration) {
  if (object) mObjectName = object->GetName();
}

void CameraAlignToObject::Begin() {
  OC::CinematicCamControl* control = ScriptedEventSystem::GetCinematicControl();
  const mrl::Object* object = FindLiveObject(mObjectName);
  const OC::Transform* transform = object ? object->GetComponents().Get<OC::Transform>() : nullptr;
  // Nothing is appended when either is missing; the timed step still waits out the duration.
  if (!control || !transform) return;
  control->CaptureStartPose();
  control->AppendPoint({transform->mPosition, transform->mOrientation, mDuration, true});
}

const mrl::Hash& CameraAlignToObject::GetTypeName() const {
  static const mrl::Hash name("CameraAlignToObject");
  return name;
}

}  // namespace tvk::SE
