#include "AI/PatrolTransition.h"

#include "AI/PatrolMover.h"
#include "ObjectComponents/Type_Patrol.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectManager.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

std::unique_ptr<PatrolEvent> PatrolTransition::Clone() const {
  return std::unique_ptr<PatrolEvent>(new PatrolTransition(*this));
}

void PatrolTransition::Prepare() { ResolveTarget(nullptr); }

bool PatrolTransition::Begin(PatrolMover&) { return ResolveTarget(&mWaypointIndex); }

// An empty name fails silently: the step was left unset. With an index to
// fill, the waypoint must be found too.
bool PatrolTransition::ResolveTarget(mrl::Uint32* waypointIndex) const {
  if (ScriptedTypeName.empty()) return false;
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
  mover.RequestTransition(ScriptedTypeName, mWaypointIndex, TransitionDirection);
  return kDone;
}

void PatrolTransition::WriteMembers(vlm::xml::Element& element) const {
  using vlm::XMLTools::SaveValue;
  const vlm::XMLTools::MemberWriter writer{this, element};
  SaveValue(SaveValue(SaveValue(writer, "WaypointID", WaypointID), "TransitionDirection", TransitionDirection),
            "ScriptedTypeName", ScriptedTypeName);
}

void PatrolTransition::ReadMembers(const vlm::xml::Element& element) {
  using vlm::XMLTools::LoadValue;
  const vlm::XMLTools::MemberReader reader{this, element};
  LoadValue(LoadValue(LoadValue(reader, "WaypointID", WaypointID), "TransitionDirection", TransitionDirection),
            "ScriptedTypeName", ScriptedTypeName);
}

}  // namespace tvk
