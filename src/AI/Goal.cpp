/*
 * Each setter stores its vector and raises its bit, and Merge copies only what the source's bits
 * mark.
 */
#include "AI/Goal.h"

namespace tvk {

void Goal::SetPosition(const mrl::Vector3f& v) {
  mPosition = v;
  // The point steered to starts at the destination itself until a Merge brings another.
  mSubposition = v;
  mFlags |= GOAL_POSITION;
}

void Goal::SetOrientation(const mrl::Vector3f& v) {
  mOrientation = v;
  mFlags |= GOAL_ORIENTATION;
}

void Goal::SetVelocity(const mrl::Vector3f& v) {
  mVelocity = v;
  mFlags |= GOAL_VELOCITY;
}

void Goal::Merge(const Goal& source) {
  if (source.Has(GOAL_POSITION)) mSubposition = source.mSubposition;
  if (source.Has(GOAL_ORIENTATION)) mOrientation = source.mOrientation;
  if (source.Has(GOAL_VELOCITY)) mVelocity = source.mVelocity;
  mFlags |= source.mFlags;
}

}  // namespace tvk
