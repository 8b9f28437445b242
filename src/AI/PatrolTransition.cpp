#include "AI/PatrolTransition.h"

#include "AI/PatrolMover.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

std::unique_ptr<PatrolEvent> PatrolTransition::Clone() const {
  return std::unique_ptr<PatrolEvent>(new PatrolTransition(*this));
}

void PatrolTransition::Prepare() { ResolveTarget(nullptr); }

bool PatrolTransition::Begin(PatrolMover&) { return ResolveTarget(&mWaypointIndex); }

// The route lookup lands with the patrol route type.
bool PatrolTransition::ResolveTarget(mrl::Uint32*) const { return false; }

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
