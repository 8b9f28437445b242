#include "ObjectComponents/Type_PatrolZone.h"

#include <algorithm>
#include <numbers>

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptedMovement.h"
#include "mrl/Matrix4.h"
#include "mrl/Random.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

const ComponentRegistrar<Type_PatrolZone> sRegistrar;
const ObjectGroupRegistrar<Type_PatrolZone> sGroup;

vlm::xml::Element ElementOf(const vlm::xml::Node* node) { return node ? node->ToElement() : vlm::xml::Element(); }

// One draw in [0, 1].
float Fraction() { return static_cast<float>(mrl::Random::Next() / static_cast<double>(mrl::Random::MAX)); }

// Uniform between the two bounds, whichever is the smaller.
float Between(float a, float b) {
  const float low = std::min(a, b);
  const float high = std::max(a, b);
  return low + Fraction() * (high - low);
}

// A slot of a bag of the size (not empty).
mrl::Uint32 DrawSlot(std::size_t size) { return static_cast<mrl::Uint32>(mrl::Random::Next() % size); }

}  // namespace

// ------------------------------------------------------------- the record

void Type_PatrolZone::InstanceInfo::Serialise(vlm::xml::Node* node) const {
  BaseInstanceInfo::Serialise(node);
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, ElementOf(node)}, "Mode", Mode);
}

void Type_PatrolZone::InstanceInfo::Deserialise(const vlm::xml::Node* node) {
  BaseInstanceInfo::Deserialise(node);
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, ElementOf(node)}, "Mode", Mode);
}

// --------------------------------------------------------------- the zone

Type_PatrolZone::Type_PatrolZone(mrl::Object& owner) : Type_ScriptedMovement(owner) {}

Type_PatrolZone::~Type_PatrolZone() = default;

std::unique_ptr<Type_ScriptedMovement::BaseInstanceInfo> Type_PatrolZone::MakeInstanceInfo() const {
  return std::make_unique<InstanceInfo>();
}

const mrl::Hash& Type_PatrolZone::GetOwnGroup() const { return mrl::ComponentType<Type_PatrolZone>(); }

void Type_PatrolZone::WriteMembers(vlm::xml::Element& element) const {
  const vlm::XMLTools::MemberWriter writer{this, element};
  vlm::XMLTools::SaveValue(writer, "ZoneType", ZoneType);
  vlm::XMLTools::SaveValue(writer, "Radius", Radius);
  vlm::XMLTools::SaveValue(writer, "Length", Length);
  vlm::XMLTools::SaveValue(writer, "Width", Width);
  vlm::XMLTools::SaveValue(writer, "Position", Position, "Vector3f");
}

void Type_PatrolZone::ReadMembers(const vlm::xml::Element& element) {
  const vlm::XMLTools::MemberReader reader{this, element};
  vlm::XMLTools::LoadValue(reader, "ZoneType", ZoneType);
  vlm::XMLTools::LoadValue(reader, "Radius", Radius);
  vlm::XMLTools::LoadValue(reader, "Length", Length);
  vlm::XMLTools::LoadValue(reader, "Width", Width);
  vlm::XMLTools::LoadValue(reader, "Position", Position, "Vector3f");
}

// ------------------------------------------------------------- the movers

Type_PatrolZone::InstanceInfo* Type_PatrolZone::GetZoneInstance(const ScriptedMovement& mover) const {
  return static_cast<InstanceInfo*>(GetInstanceInfo(mover));
}

bool Type_PatrolZone::OnWaypointReached(ScriptedMovement& mover, PatrolWaypoint& reached) {
  mover.SetDirection(PatrolWaypoint::kIncoming);
  if (reached.GetSteps(PatrolWaypoint::kIncoming).empty()) return false;
  return reached.StartSteps(PatrolWaypoint::kIncoming, mover);
}

mrl::Uint32 Type_PatrolZone::AdvanceWaypoint(ScriptedMovement& mover) { return mover.GetDirection(); }

PatrolWaypoint* Type_PatrolZone::GetCurrentWaypoint(ScriptedMovement& mover) {
  InstanceInfo* record = GetZoneInstance(mover);
  return record ? PickDestination(*record) : nullptr;
}

PatrolWaypoint* Type_PatrolZone::SetCurrentWaypoint(ScriptedMovement& mover, mrl::Uint32, mrl::Uint32) {
  return GetCurrentWaypoint(mover);
}

PatrolWaypoint* Type_PatrolZone::PickDestination(InstanceInfo& record) {
  switch (record.Mode) {
    case MODE_AREA_POINT:
      return PickAreaPoint(record);
    case MODE_WAYPOINT:
    case MODE_EACH_WAYPOINT_ONCE:
      return PickWaypoint(record);
    default:
      return nullptr;
  }
}

PatrolWaypoint* Type_PatrolZone::PickAreaPoint(InstanceInfo& record) const {
  record.CurrentPoint.Position = Position + RandomAreaOffset();
  return &record.CurrentPoint;
}

mrl::Vector3<float> Type_PatrolZone::RandomAreaOffset() const {
  switch (ZoneType) {
    case ZONE_DISC: {
      // The angle first, then the radius (uniform in radius, not in area).
      const float angle = 2.0f * std::numbers::pi_v<float> * Fraction();
      const float radius = Between(0.0f, Radius);
      return mrl::Matrix4::RotationY(angle).TransformDirection(mrl::Vector3<float>(radius, 0.0f, 0.0f));
    }
    case ZONE_RECTANGLE: {
      const float x = Between(-Length / 2.0f, Length / 2.0f);
      const float z = Between(-Width / 2.0f, Width / 2.0f);
      return {x, 0.0f, z};
    }
    default:
      return {0.0f, 0.0f, 0.0f};
  }
}

PatrolWaypoint* Type_PatrolZone::PickWaypoint(InstanceInfo& record) {
  RefreshBag(record);
  std::vector<mrl::Uint32>& bag = record.WaypointBag;
  if (bag.empty()) return nullptr;
  if (record.Mode == MODE_WAYPOINT) {
    if (bag.size() == 1) return MoverCopy(record, bag.front());
    mrl::Uint32 slot = DrawSlot(bag.size());
    while (slot == record.LastPick) slot = DrawSlot(bag.size());
    record.LastPick = slot;
    return MoverCopy(record, bag[slot]);
  }
  const mrl::Uint32 slot = DrawSlot(bag.size());
  const mrl::Uint32 index = bag[slot];
  bag.erase(bag.begin() + slot);
  return MoverCopy(record, index);
}

// The mover walks to its own copy of the zone's waypoint, so the steps run
// there keep their state (time waited, run-once and frequency counters) for
// that mover alone. A record holds a copy of every waypoint the zone had when
// it was made (a zone that reads waypoints makes its records again); the
// copies are never appended to, since the mover holds the address of the
// one it heads for, so a waypoint added later is walked to as the zone's own.
PatrolWaypoint* Type_PatrolZone::MoverCopy(InstanceInfo& record, mrl::Uint32 index) {
  return index < record.mWaypoints.size() ? &record.mWaypoints[index] : &mWaypoints[index];
}

// Only the zone's valid waypoints are in the bag; a waypoint made invalid
// since it went in is taken out before the draw.
void Type_PatrolZone::RefreshBag(InstanceInfo& record) const {
  std::vector<mrl::Uint32>& bag = record.WaypointBag;
  if (bag.empty()) {
    for (std::size_t i = 0; i < mWaypoints.size(); ++i)
      if (mWaypoints[i].IsValid) bag.push_back(static_cast<mrl::Uint32>(i));
    record.LastPick = static_cast<mrl::Uint32>(mWaypoints.size());
    return;
  }
  std::erase_if(bag, [this](mrl::Uint32 index) { return index >= mWaypoints.size() || !mWaypoints[index].IsValid; });
}

}  // namespace tvk::OC
