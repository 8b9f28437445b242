#pragma once
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

// The bits of Goal::mFlags.
enum GoalFlags : mrl::Uint32 {
  GOAL_POSITION = 1,
  GOAL_ORIENTATION = 2,
  GOAL_VELOCITY = 4,
  // Only with GOAL_POSITION: the subposition is a point to move away from.
  GOAL_FLEE = 8,
};

// What a steered object is to reach: a destination (and the point steered to
// now: the next path waypoint or the destination itself), a direction to
// face (only x and z count) and a velocity to match. A plain copyable record;
// a fresh goal is all zero.
class Goal {
 public:
  // position = subposition = v, and the position bit.
  void SetPosition(const mrl::Vector3f& v);
  void SetOrientation(const mrl::Vector3f& v);
  void SetVelocity(const mrl::Vector3f& v);
  // The bits go; the vectors stay.
  void ClearPosition() { mFlags &= ~GOAL_POSITION; }
  void ClearOrientation() { mFlags &= ~GOAL_ORIENTATION; }

  bool Has(mrl::Uint32 flag) const { return (mFlags & flag) != 0; }
  bool HasPosition() const { return Has(GOAL_POSITION); }

  // Copies what the source's bits say it holds (its subposition, not its
  // position), then adds its bits; never clears one.
  void Merge(const Goal& source);

  // The vectors by value, for scripts.
  mrl::Vector3f GetPosition() const { return mPosition; }
  mrl::Vector3f GetSubposition() const { return mSubposition; }
  mrl::Vector3f GetOrientation() const { return mOrientation; }
  mrl::Vector3f GetVelocity() const { return mVelocity; }

  mrl::Uint32 mFlags = 0;
  mrl::Vector3f mPosition;
  mrl::Vector3f mSubposition;
  mrl::Vector3f mOrientation;
  mrl::Vector3f mVelocity;
};

}  // namespace tvk
