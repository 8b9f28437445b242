/*
 * Implements a rectangular script region centred on the object's Transform. It keeps a list of 2D
 * zone-point offsets, placed on X and Z at the region's height. Script calls can fetch one point,
 * a random point or the nearest points. They can also fill script arrays with the names of units
 * inside the rectangle, or destroy those units. The zone size and the point list round-trip
 * through XML, and a written point list replaces any list read before it.
 */
#include "ObjectComponents/Type_ScriptedRegion.h"

#include <algorithm>
#include <cmath>

#include "Core/LevelGridObject.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptRootArray.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Unit.h"
#include "mrl/ObjectManager.h"
#include "mrl/Random.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

void BindRegionMembers(bind::Class<Type_ScriptedRegion, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Func("getzonept", &Type_ScriptedRegion::GetZonePoint)
      .Func("getrandzonept", &Type_ScriptedRegion::GetRandomZonePoint)
      .Func("count", &Type_ScriptedRegion::GetZonePointCount)
      .Func("getunits", &Type_ScriptedRegion::GetUnits)
      .Func("deleteunits", &Type_ScriptedRegion::DeleteUnits)
      // The count is taken as unsigned, as the query compares it: a negative
      // one lets every point through.
      .Func("getclosestpts", [](const Type_ScriptedRegion& region, const std::string& arrayName,
                                const mrl::Vector3<float>& point, mrl::Int32 count) {
        // The script count arrives signed and is converted before the query.
        region.GetClosestPoints(arrayName, point, static_cast<unsigned>(count));
      });
}

// Registers the component type, its object group, accessor bindings and the script class.
const ComponentRegistrar<Type_ScriptedRegion> sRegistrar;
const ObjectGroupRegistrar<Type_ScriptedRegion> sGroup;
const ComponentAccessorBinding<Type_ScriptedRegion> sAccessors;
const ScriptClassBinding<Type_ScriptedRegion> sScriptClass(&BindRegionMembers);

// The points are written as "Vector2" children of one "ZonePoints" element.
constexpr const char* sZonePointsTag = "ZonePoints";
constexpr const char* sZonePointTag = "Vector2";

}  // namespace

Type_ScriptedRegion::Type_ScriptedRegion(mrl::Object& owner) : MemberComponent(owner) {}

Type_ScriptedRegion::~Type_ScriptedRegion() = default;

void Type_ScriptedRegion::Initialise() {
  JoinTypeGroup(mrl::ComponentType<Type_ScriptedRegion>(), *this);
  FindRequiredTransform(*this);  // logs a missing one; queries then use the origin
}

void Type_ScriptedRegion::Shutdown() { LeaveTypeGroup(mrl::ComponentType<Type_ScriptedRegion>(), *this); }

mrl::Vector3<float> Type_ScriptedRegion::GetPosition() const {
  const Transform* transform = mObject->GetComponents().Get<Transform>();
  // Without a Transform, every query measures from the origin.
  return transform ? transform->mPosition : mrl::Vector3<float>(0.0f, 0.0f, 0.0f);
}

mrl::Vector3<float> Type_ScriptedRegion::ToWorld(const mrl::Vector2<float>& offset) const {
  const mrl::Vector3<float> position = GetPosition();
  // The offset's x goes to world X and its y to world Z, with the height taken from the region.
  // Position (10,2,5) and offset (3,-1) give (13,2,4).
  return {position.x + offset.x, position.y, position.z + offset.y};
}

mrl::Vector3<float> Type_ScriptedRegion::GetZonePoint(int index) const {
  // An index outside the list gives the region's own position instead of a point.
  if (index < 0 || index >= GetZonePointCount()) return GetPosition();
  return ToWorld(mZonePoints[static_cast<size_t>(index)]);
}

mrl::Vector3<float> Type_ScriptedRegion::GetRandomZonePoint() const {
  if (mZonePoints.empty()) return GetPosition();
  // The random value is converted to unsigned, then reduced by the count. With 3 points, a draw of
  // 7 picks index 1.
  const auto index = static_cast<unsigned>(mrl::Random::Next()) % mZonePoints.size();
  return ToWorld(mZonePoints[index]);
}

std::vector<mrl::Object*> Type_ScriptedRegion::GetObjectsInZone() const {
  std::vector<mrl::Object*> objects;
  const LevelManager* levels = mrl::Services::Get<LevelManager>();
  if (!levels) return objects;
  const mrl::Vector3<float> position = GetPosition();
  // mZone's x and y are the full extents along X and Z, halved around the centre. Position
  // (10,0,20) with zone (4,6) spans X from 8 to 12 and Z from 17 to 23.
  const float halfX = mZone.x * 0.5f;
  const float halfZ = mZone.y * 0.5f;
  const LevelSystem::ObjectSet found = levels->mSystem.GetObjectsInArea(
      {position.x + halfX, 0.0f, position.z + halfZ}, {position.x - halfX, 0.0f, position.z - halfZ});
  for (const LevelGridObject* gridObject : found)
    if (gridObject->mOwner) objects.push_back(gridObject->mOwner);
  return objects;
}

void Type_ScriptedRegion::GetUnits(const std::string& arrayName, const std::string& unitType) const {
  std::vector<std::string> names;
  for (const mrl::Object* object : GetObjectsInZone()) {
    const Type_Unit* unit = object->GetComponents().Get<Type_Unit>();
    // Only units whose type ID matches the string exactly are listed; the array is set even when
    // empty.
    if (unit && unit->mUnitTypeID == unitType) names.push_back(object->GetName().GetText());
  }
  ScriptRootArray::Set(arrayName, names);
}

void Type_ScriptedRegion::DeleteUnits() const {
  // Names first: destroying an object removes its grid object from the grid.
  std::vector<mrl::Hash> doomed;
  for (const mrl::Object* object : GetObjectsInZone())
    if (object->GetComponents().Get<Type_Unit>()) doomed.push_back(object->GetName());
  for (const mrl::Hash& name : doomed) mrl::ObjectManager::Instance().Destroy(name);
}

void Type_ScriptedRegion::GetClosestPoints(const std::string& arrayName, const mrl::Vector3<float>& point,
                                           unsigned maxCount) const {
  struct Candidate {
    float distanceSquared;
    mrl::Vector3<float> position;
  };
  std::vector<Candidate> candidates;
  for (const mrl::Vector2<float>& offset : mZonePoints) {
    const mrl::Vector3<float> world = ToWorld(offset);
    const mrl::Vector3<float> d = point - world;
    // Squared distances give the same order as true distances without a square root.
    candidates.push_back({d.x * d.x + d.y * d.y + d.z * d.z, world});
  }
  // Nearest first, ties in list order; a distance that is NaN (a NaN
  // coordinate) sorts last, so the order stays well defined.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (std::isnan(a.distanceSquared)) return false;
    return std::isnan(b.distanceSquared) || a.distanceSquared < b.distanceSquared;
  });
  std::vector<mrl::Vector3<float>> nearest;
  for (const Candidate& candidate : candidates) {
    // A maxCount of 0 gives an empty array; a count above the list size gives every point.
    if (nearest.size() >= maxCount) break;
    nearest.push_back(candidate.position);
  }
  ScriptRootArray::Set(arrayName, nearest);
}

void Type_ScriptedRegion::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  // The zone size is written under the "Vector3" element type.
  SaveValue(MemberWriter{this, element}, "Zone", mZone, "Vector3");
  vlm::xml::Element points = element.AppendElement(sZonePointsTag);
  // The "ZonePoints" element is written even when empty, so reading it back clears a template's
  // list.
  for (const mrl::Vector2<float>& point : mZonePoints) SaveFields(points.AppendElement(sZonePointTag), point);
}

void Type_ScriptedRegion::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadValue(MemberReader{this, element}, "Zone", mZone, "Vector3");
  const vlm::xml::Element points = element.FirstChildElement(sZonePointsTag);
  // Without a "ZonePoints" element, the list already held is kept.
  if (!points) return;
  // The written list is whole: it replaces the template's.
  mZonePoints.clear();
  for (vlm::xml::Element child = points.FirstChildElement(sZonePointTag); child;
       child = child.NextSiblingElement(sZonePointTag)) {
    // Each point starts at zero before its fields are read.
    mrl::Vector2<float> point(0.0f, 0.0f);
    LoadFields(child, point);
    mZonePoints.push_back(point);
  }
}

}  // namespace tvk::OC
