/*
 * Moves patrollers along the route, one record per mover. On arrival a step list matching the
 * record's direction is started if there is one; otherwise Advance moves the record on and the
 * mover takes the record's direction. AdvanceWaypoint advances without steps, and
 * SetCurrentWaypoint places a record directly.
 */
#include "ObjectComponents/Type_Patrol.h"

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptedMovement.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

const ComponentRegistrar<Type_Patrol> sRegistrar;
const ObjectGroupRegistrar<Type_Patrol> sGroup;
const ComponentAccessorBinding<Type_Patrol> sAccessors;

// The class lives in "tvk::OC"; scripts reach it through "addType_Patrol"
// and "getType_Patrol".
[[maybe_unused]] const bool sScriptClass = [] {
  // Without an open script engine no class is bound and the flag is false.
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  bind::Class<Type_Patrol, mrl::ObjectComponent>(engine.GetNamespace("tvk::OC"), "Type_Patrol")
      .Func("getrootpos", &Type_Patrol::FirstWaypointPosition);
  return true;
}();

constexpr mrl::Uint32 kNotMoving = 0;
// Direction values double as step-list ids: forward runs a waypoint's incoming list, backward its
// outgoing list.
constexpr mrl::Uint32 kForward = PatrolWaypoint::kIncoming;
constexpr mrl::Uint32 kBackward = PatrolWaypoint::kOutgoing;

vlm::xml::Element ElementOf(const vlm::xml::Node* node) { return node ? node->ToElement() : vlm::xml::Element(); }

// The steps of the list start for the mover; false for an empty list.
bool StartList(PatrolWaypoint& waypoint, mrl::Uint32 list, ScriptedMovement& mover) {
  // The mover takes the list's direction even when the list is empty and false comes back.
  mover.SetDirection(list);
  return !waypoint.GetSteps(list).empty() && waypoint.StartSteps(list, mover);
}

}  // namespace

// ------------------------------------------------------------- the record

void Type_Patrol::InstanceInfo::Serialise(vlm::xml::Node* node) const {
  BaseInstanceInfo::Serialise(node);
  const vlm::XMLTools::MemberWriter writer{this, ElementOf(node)};
  vlm::XMLTools::SaveValue(writer, "WaypointIndex", WaypointIndex);
  vlm::XMLTools::SaveValue(writer, "PatrolDirection", PatrolDirection, "Direction");
}

void Type_Patrol::InstanceInfo::Deserialise(const vlm::xml::Node* node) {
  BaseInstanceInfo::Deserialise(node);
  const vlm::XMLTools::MemberReader reader{this, ElementOf(node)};
  vlm::XMLTools::LoadValue(reader, "WaypointIndex", WaypointIndex);
  vlm::XMLTools::LoadValue(reader, "PatrolDirection", PatrolDirection, "Direction");
}

// -------------------------------------------------------------- the route

Type_Patrol::Type_Patrol(mrl::Object& owner) : Type_ScriptedMovement(owner) {}

Type_Patrol::~Type_Patrol() = default;

std::unique_ptr<Type_ScriptedMovement::BaseInstanceInfo> Type_Patrol::MakeInstanceInfo() const {
  // Every record this route makes is an InstanceInfo, which the static_cast in GetPatrolInstance
  // relies on.
  return std::make_unique<InstanceInfo>();
}

const mrl::Hash& Type_Patrol::GetOwnGroup() const { return mrl::ComponentType<Type_Patrol>(); }

void Type_Patrol::WriteMembers(vlm::xml::Element& element) const {
  const vlm::XMLTools::MemberWriter writer{this, element};
  vlm::XMLTools::SaveValue(writer, "Loop", Loop);
  vlm::XMLTools::SaveValue(writer, "Backtrack", Backtrack);
}

void Type_Patrol::ReadMembers(const vlm::xml::Element& element) {
  const vlm::XMLTools::MemberReader reader{this, element};
  vlm::XMLTools::LoadValue(reader, "Loop", Loop);
  vlm::XMLTools::LoadValue(reader, "Backtrack", Backtrack);
}

// ------------------------------------------------------------- the movers

Type_Patrol::InstanceInfo* Type_Patrol::GetPatrolInstance(const ScriptedMovement& mover) const {
  return static_cast<InstanceInfo*>(GetInstanceInfo(mover));
}

bool Type_Patrol::OnWaypointReached(ScriptedMovement& mover, PatrolWaypoint& reached) {
  InstanceInfo* record = GetPatrolInstance(mover);
  if (!record) return false;
  if (reached.HasSteps()) {
    // A backward record tries only the outgoing list, a not-moving or forward one only the
    // incoming list; true means a list started and the record stays put.
    if (record->PatrolDirection == kBackward && StartList(reached, kBackward, mover)) return true;
    if (record->PatrolDirection != kBackward && StartList(reached, kForward, mover)) return true;
  }
  // No list started: the record moves on and the mover turns to the record's new direction.
  Advance(*record);
  mover.SetDirection(record->PatrolDirection);
  return false;
}

mrl::Uint32 Type_Patrol::AdvanceWaypoint(ScriptedMovement& mover) {
  InstanceInfo* record = GetPatrolInstance(mover);
  // Without a record nothing moves and the mover's own direction comes back.
  if (!record) return mover.GetDirection();
  Advance(*record);
  mover.SetDirection(record->PatrolDirection);
  return record->PatrolDirection;
}

PatrolWaypoint* Type_Patrol::GetCurrentWaypoint(ScriptedMovement& mover) {
  InstanceInfo* record = GetPatrolInstance(mover);
  // An index past the list, such as any index on an empty route, gives null.
  if (!record || record->WaypointIndex >= record->mWaypoints.size()) return nullptr;
  return &record->mWaypoints[record->WaypointIndex];
}

PatrolWaypoint* Type_Patrol::SetCurrentWaypoint(ScriptedMovement& mover, mrl::Uint32 index, mrl::Uint32 direction) {
  InstanceInfo* record = GetPatrolInstance(mover);
  if (!record || index >= record->mWaypoints.size()) return nullptr;
  record->WaypointIndex = index;
  // At the first waypoint going forward the record counts as new, so that
  // the next advance leads to waypoint 1 even without Loop.
  record->PatrolDirection = (index == 0 && direction == kForward) ? kNotMoving : direction;
  return &record->mWaypoints[index];
}

void Type_Patrol::Advance(InstanceInfo& record) const {
  const auto count = static_cast<mrl::Uint32>(record.mWaypoints.size());
  mrl::Uint32& index = record.WaypointIndex;
  mrl::Uint32& direction = record.PatrolDirection;
  if (count == 1) return;
  // At waypoint 0 the direction decides: a new or backward record heads forward to 1; a forward
  // one goes to 1 with Loop alone, turns back to the last with both flags, and otherwise stays.
  if (index == 0) {
    if (direction == kNotMoving || direction == kBackward) {
      index = 1;
      direction = kForward;
    } else if (Loop && !Backtrack) {
      index = 1;
    } else if (Loop && Backtrack) {
      direction = kBackward;
      index = count - 1;
    }
    return;
  }
  // A not-moving record away from waypoint 0 changes neither field; a backward one never steps
  // below 0 here, since 0 was handled above.
  if (direction == kForward) ++index;
  if (direction == kBackward) --index;
  if (index < count) return;
  // Past the end.
  if (Loop) {
    index = 0;
  } else if (Backtrack) {
    direction = kBackward;
    // Past the end the index equals count, so backing up lands on count - 2; with 4 waypoints and
    // Backtrack alone the order is 0 1 2 3 2 1 0 1.
    index -= 2;
  } else {
    index = count - 1;
  }
}

}  // namespace tvk::OC
