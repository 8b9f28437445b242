/*
 * Looks up the target route by name at preparation and again at every start. In its one update it
 * asks the mover to switch to that route at the waypoint index found.
 */
#include "AI/PatrolTransition.h"

#include "AI/PatrolMover.h"
#include "ObjectComponents/Type_Patrol.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectManager.h"

namespace tvk {

// A null index only checks, and logs, that the route exists; no waypoint is looked up.
void PatrolTransition::Prepare() { ResolveTarget(nullptr); }

bool PatrolTransition::Begin(PatrolMover&) { return ResolveTarget(&mWaypointIndex); }

// An empty name fails silently: the step was left unset. With an index to
// fill, the waypoint must be found too.
bool PatrolTransition::ResolveTarget(mrl::Uint32* waypointIndex) const {
  if (ScriptedTypeName.empty()) return false;
  // The object manager is keyed by the hash of the name.
  mrl::Object* target = mrl::ObjectManager::Instance().Get(mrl::Hash(ScriptedTypeName));
  if (!target) {
    MRL_LOG(mrl::LOG_ERROR) << "ERROR: PatrolTransition encountered invalid object during initialization.";
    return false;
  }
  const OC::Type_Patrol* route = target->GetComponents().Get<OC::Type_Patrol>();
  if (!route) {
    MRL_LOG(mrl::LOG_ERROR) << "ERROR: PatrolTransition failed to initialize Type_Patrol.";
    return false;
  }
  return !waypointIndex || route->FindWaypointIndexById(WaypointID, *waypointIndex);
}

mrl::Uint32 PatrolTransition::Update(double, PatrolMover& mover) {
  // The index passed here is the one Begin stored on this step.
  mover.RequestTransition(ScriptedTypeName, mWaypointIndex, TransitionDirection);
  return kDone;
}

}  // namespace tvk
