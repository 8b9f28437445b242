/*
 * Implements the eased straight-line move, instantiated here for curves 0, 4, 5 and 6. Begin finds
 * the object once and records its name, start and absolute target. Update finds it again by name
 * each frame and writes the interpolated position.
 */
#include "Core/ScriptedEvents/MoveObjectEvent.h"

#include "Core/ScriptEventBatch.h"
#include "Math/Interpolator.h"
#include "ObjectComponents/Transform.h"
#include "mrl/Object.h"

namespace tvk::SE {

namespace {

OC::Transform* FindTransform(const mrl::Object* object) {
  return object ? object->GetComponents().Get<OC::Transform>() : nullptr;
}

}  // namespace

template <int Curve>
MoveObjectEvent<Curve>::MoveObjectEvent(const mrl::Hash& objectName, const mrl::Vector3<float>& target,
                                        bool relative, float duration)
    : TimedEvent(duration), mObjectName(objectName), mTarget(target), mRelative(relative) {}

template <int Curve>
void MoveObjectEvent<Curve>::Begin() {
  // A name whose hash value is 0 selects the batch's focus object instead.
  const mrl::Object* object = mObjectName.GetValue() != 0 ? FindLiveObject(mObjectName) : mBatch->GetFocusObject();
  if (!object) return;
  mMovedName = object->GetName();
  const OC::Transform* transform = FindTransform(object);
  if (!transform) {
    mMode = Mode::NoTransform;
    return;
  }
  mMode = Mode::Moving;
  mStart = transform->mPosition;
  // A relative target becomes absolute here: start (1,0,2) with offset (0,3,0) gives (1,3,2). A
  // second Begin would add the offset again.
  if (mRelative) mTarget += mStart;
}

template <int Curve>
bool MoveObjectEvent<Curve>::Update(float seconds) {
  if (mMode == Mode::NoObject) return true;
  if (mMode == Mode::NoTransform) return TimedEvent::Update(seconds);
  OC::Transform* transform = FindTransform(FindLiveObject(mMovedName));
  if (!transform) return true;
  // Samples with the time elapsed before this frame, so the first update puts the object at its
  // start.
  Interpolator<Curve>::DoClamp(mElapsed, mDuration, mStart, mTarget, transform->mPosition);
  mElapsed += seconds;
  if (mElapsed < mDuration) return false;
  // Snaps to the exact target, since the last sample was taken short of the duration.
  transform->mPosition = mTarget;
  return true;
}

template <int Curve>
const mrl::Hash& MoveObjectEvent<Curve>::GetTypeName() const {
  static const mrl::Hash name(MoveCurveNames<Curve>::kTypeName);
  return name;
}

template class MoveObjectEvent<0>;
template class MoveObjectEvent<4>;
template class MoveObjectEvent<5>;
template class MoveObjectEvent<6>;

}  // namespace tvk::SE
