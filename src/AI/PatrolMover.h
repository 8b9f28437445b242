#pragma once
#include <string>

#include "mrl/Types.h"

namespace mrl {
class Object;
}

namespace tvk {

// What the patrol steps drive: a character that walks a movement object's
// waypoints (the ScriptedMovement component). The steps reach the mover's
// object for its Steering, AnimationController and Transform, and hand a
// route switch back to it.
//
// The index of the step running in the list being run lives here, one per
// mover, so that movers sharing one waypoint each walk its step list on
// their own and never step past its end.
class PatrolMover {
 public:
  // The object that moves.
  virtual mrl::Object& GetMoverObject() = 0;
  // A transition step asks the mover to leave for the waypoint at the index
  // of the movement object of that name, in that direction, once the
  // current waypoint's steps have all finished.
  virtual void RequestTransition(const std::string& movementObjectName, mrl::Uint32 waypointIndex,
                                 mrl::Uint32 direction) = 0;

  // Kept by PatrolWaypoint::StartSteps and UpdateSteps.
  mrl::Uint32 mRunningStep = 0;

 protected:
  PatrolMover() = default;
  PatrolMover(const PatrolMover&) = default;
  PatrolMover& operator=(const PatrolMover&) = default;
  ~PatrolMover() = default;
};

}  // namespace tvk
