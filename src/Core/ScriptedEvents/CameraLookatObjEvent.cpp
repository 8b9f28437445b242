/*
 * Makes a fixed look-at target from an object's Transform: the position is copied at construction,
 * so later moves of the object are not followed.
 */
#include "Core/ScriptedEvents/CameraLookatObjEvent.h"

#include "ObjectComponents/Transform.h"

namespace tvk::SE {

CameraLookatObjEvent::CameraLookatObjEvent(const OC::Transform& objectTransform, float duration, float zoom)
    : CameraLookatEvent(objectTransform.mPosition, duration, zoom) {}

const mrl::Hash& CameraLookatObjEvent::GetTypeName() const {
  static const mrl::Hash name("CameraLookatObjEvent");
  return name;
}

}  // namespace tvk::SE
