/*
 * Implements the movement-object base. Deserialise reads the waypoint list first, then the
 * subclass members, then the per-mover records, and each record copies the waypoints as they stand
 * at that moment. Initialise prunes records whose mover no longer belongs here, prepares the
 * type's waypoint steps and joins both groups. Shutdown detaches the movers still using this type
 * and leaves the groups. Records are keyed by the mover object's name text, so lookups, additions
 * and removals all go through that string.
 */
#include "ObjectComponents/Type_ScriptedMovement.h"

#include <set>
#include <utility>

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptedMovement.h"
#include "mrl/FileInfo.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectManager.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// The group of every movement object, patrol routes and zones alike; the
// type itself is never created, so it registers no factory.
const ObjectGroupRegistrar<Type_ScriptedMovement> sGroup;

// Root element of the standalone record files.
constexpr const char* kComponentRoot = "Component";
constexpr const char* kWaypointTag = PatrolWaypoint::kElement;
constexpr const char* kInstanceTag = "Instance";
constexpr const char* kInstanceNameAttribute = "name";

// A null node gives an empty element, which every caller tests before use.
vlm::xml::Element ElementOf(const vlm::xml::Node* node) { return node ? node->ToElement() : vlm::xml::Element(); }

// A level-8 line about an element of the file being read.
void ReportDamaged(const mrl::Object& object, const vlm::xml::Element& element, const std::string& reason) {
  // With no file being read, the message names it "Object file" instead.
  const std::string& source = vlm::XMLTools::ReadSource::Current();
  MRL_LOG(mrl::LOG_ERROR) << (source.empty() ? std::string("Object file") : source) << ":" << element.GetRow()
                          << ": object " << object.GetName().GetText() << ": \"" << element.Value()
                          << "\" skipped: " << reason << ".";
}

// True when a direct child element of the given type carries the given "name" attribute. This is
// how a waypoint is checked for a "Position" member before it is read.
bool HasMember(const vlm::xml::Element& element, const char* typeName, const char* name) {
  for (vlm::xml::Element child = element.FirstChildElement(typeName); child;
       child = child.NextSiblingElement(typeName))
    if (child.GetAttribute(vlm::XMLTools::sNameAttribute) == name) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------- the record

Type_ScriptedMovement::BaseInstanceInfo::BaseInstanceInfo() = default;
Type_ScriptedMovement::BaseInstanceInfo::~BaseInstanceInfo() = default;

void Type_ScriptedMovement::BaseInstanceInfo::Serialise(vlm::xml::Node* node) const {
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, ElementOf(node)}, "ObjName", ObjName);
}

void Type_ScriptedMovement::BaseInstanceInfo::Deserialise(const vlm::xml::Node* node) {
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, ElementOf(node)}, "ObjName", ObjName);
}

bool Type_ScriptedMovement::BaseInstanceInfo::Serialise(const mrl::FileInfo& file) const {
  // The record is written under a "Component" root through the node form, so files and embedded
  // elements share one layout.
  return vlm::XMLTools::SaveToFile(kComponentRoot, file.GetPath(),
                                   [this](vlm::xml::Element& root) { Serialise(&root); });
}

bool Type_ScriptedMovement::BaseInstanceInfo::Deserialise(const mrl::FileInfo& file) {
  return vlm::XMLTools::LoadFromFile(kComponentRoot, file.GetPath(),
                                     [this](const vlm::xml::Element& root) { Deserialise(&root); });
}

// -------------------------------------------------------------- the type

Type_ScriptedMovement::Type_ScriptedMovement(mrl::Object& owner) : MemberComponent(owner) {}

Type_ScriptedMovement::~Type_ScriptedMovement() = default;

void Type_ScriptedMovement::Initialise() {
  // Pruning comes first, so the records kept are the only ones later code sees.
  DropStaleInstances();
  // Only the type's own list is prepared here; each record holds its own copies.
  for (PatrolWaypoint& waypoint : mWaypoints) waypoint.PrepareSteps();
  JoinTypeGroup(mrl::ComponentType<Type_ScriptedMovement>(), *this);
  JoinTypeGroup(GetOwnGroup(), *this);
}

void Type_ScriptedMovement::Shutdown() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  for (const auto& [name, record] : mInstances) {
    // Movers are looked up by the record's key, the object name.
    mrl::Object* object = objects.Get(mrl::Hash(name));
    ScriptedMovement* mover = object ? object->GetComponents().Get<ScriptedMovement>() : nullptr;
    // Only a mover that moves by this type: one attached elsewhere since
    // keeps its new movement object.
    if (mover && (!mover->GetMovementType() || mover->GetMovementType() == this)) mover->DetachFromMovementType();
  }
  LeaveTypeGroup(mrl::ComponentType<Type_ScriptedMovement>(), *this);
  LeaveTypeGroup(GetOwnGroup(), *this);
}

void Type_ScriptedMovement::DropStaleInstances() {
  // erase returns the next entry, so the loop stays valid while removing.
  for (auto entry = mInstances.begin(); entry != mInstances.end();) {
    if (KeepsInstance(entry->first))
      ++entry;
    else
      entry = mInstances.erase(entry);
  }
}

bool Type_ScriptedMovement::KeepsInstance(const std::string& objectName) const {
  const mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(objectName));
  if (!object) {
    // A missing object is the only case logged; the other drops below are silent.
    MRL_LOG(mrl::LOG_ERROR) << "Object " << mObject->GetName().GetText() << ": drops the record of \"" << objectName
                            << "\": no object has that name.";
    return false;
  }
  const ScriptedMovement* mover = object->GetComponents().Get<ScriptedMovement>();
  // A mover with no movement object name is no longer attached to any, so its record goes.
  if (!mover || mover->GetMovementObjectName().empty()) return false;
  // Kept while the mover is unattached or attached to this type; a mover moved by another type
  // loses its record here.
  return !mover->GetMovementType() || mover->GetMovementType() == this;
}

// ------------------------------------------------------------- the movers

Type_ScriptedMovement::BaseInstanceInfo* Type_ScriptedMovement::FindInstanceInfo(const mrl::Hash& objectName) const {
  // Lookup uses the hash's text, the same key AddInstance and ReadInstances store under.
  const auto entry = mInstances.find(objectName.GetText());
  return entry == mInstances.end() ? nullptr : entry->second.get();
}

Type_ScriptedMovement::BaseInstanceInfo* Type_ScriptedMovement::GetInstanceInfo(const ScriptedMovement& mover) const {
  return FindInstanceInfo(mover.GetObject()->GetName());
}

void Type_ScriptedMovement::AddInstance(const ScriptedMovement& mover) {
  const std::string& name = mover.GetObject()->GetName().GetText();
  // An existing record, for example one read from XML with its own state, is never replaced.
  if (mInstances.contains(name)) return;
  mInstances.emplace(name, NewRecordFor(name));
}

void Type_ScriptedMovement::RemoveInstance(const ScriptedMovement& mover) {
  // Erasing a missing key does nothing.
  mInstances.erase(mover.GetObject()->GetName().GetText());
}

std::unique_ptr<Type_ScriptedMovement::BaseInstanceInfo> Type_ScriptedMovement::NewRecordFor(
    const std::string& objectName) const {
  // The subclass supplies the concrete record type. The waypoints are copied now, so later edits
  // to the type's list do not reach existing records.
  std::unique_ptr<BaseInstanceInfo> record = MakeInstanceInfo();
  record->ObjName = objectName;
  record->mWaypoints.reserve(mWaypoints.size());
  for (const PatrolWaypoint& waypoint : mWaypoints) record->mWaypoints.push_back(waypoint);
  return record;
}

// ---------------------------------------------------------- the waypoints

void Type_ScriptedMovement::AddWaypoint(const PatrolWaypoint& waypoint, std::vector<PatrolWaypoint>& target) {
  // Appends to a list other than the type's own keep the waypoint's ID and owner untouched.
  if (&target != &mWaypoints) {
    target.push_back(waypoint);
    return;
  }
  // The ID is taken before the copy is appended, so the copy's old ID is not counted as taken.
  // With IDs {1,3} and a copy carrying 2, the new waypoint gets 2, not 4.
  const mrl::Uint32 id = SmallestFreeId();
  mWaypoints.push_back(waypoint);
  mWaypoints.back().Owner = this;
  mWaypoints.back().ID = id;
}

mrl::Uint32 Type_ScriptedMovement::SmallestFreeId() const {
  std::set<mrl::Uint32> taken;
  for (const PatrolWaypoint& waypoint : mWaypoints) taken.insert(waypoint.ID);
  // Counts up from 1, so 0 is never handed out. IDs {1,2,4} give 3, and an empty list gives 1.
  mrl::Uint32 id = 1;
  while (taken.contains(id)) ++id;
  return id;
}

bool Type_ScriptedMovement::FindWaypointIndexById(mrl::Uint32 id, mrl::Uint32& index) const {
  for (std::size_t i = 0; i < mWaypoints.size(); ++i) {
    // Stops at the first match, since read IDs may repeat.
    if (mWaypoints[i].ID != id) continue;
    index = static_cast<mrl::Uint32>(i);
    return true;
  }
  return false;
}

mrl::Vector3<float> Type_ScriptedMovement::FirstWaypointPosition() const {
  return mWaypoints.empty() ? mrl::Vector3<float>(0.0f, 0.0f, 0.0f) : mWaypoints.front().Position;
}

// ------------------------------------------------------------------- XML

void Type_ScriptedMovement::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = ElementOf(node);
  // Nothing is written into an empty element.
  if (!element) return;
  for (const PatrolWaypoint& waypoint : mWaypoints) {
    vlm::xml::Element child = element.AppendElement(kWaypointTag);
    waypoint.Serialise(child);
  }
  // The waypoints go first and the records last, the same order Deserialise reads them back in.
  WriteMembers(element);
  WriteInstances(element);
}

void Type_ScriptedMovement::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = ElementOf(node);
  if (!element) return;
  // Waypoints are read before the records, so each record read copies the new list.
  ReadWaypoints(element);
  ReadMembers(element);
  ReadInstances(element);
}

void Type_ScriptedMovement::ReadWaypoints(const vlm::xml::Element& element) {
  // With no waypoint elements, the existing list and records are left as they are.
  if (!element.FirstChildElement(kWaypointTag)) return;
  // An element with waypoints describes the whole list: read after an
  // object template (a level object, a restored checkpoint), it replaces
  // the template's waypoints and the records copied from them instead of
  // adding to them.
  mInstances.clear();
  mWaypoints.clear();
  for (vlm::xml::Element child = element.FirstChildElement(kWaypointTag); child;
       child = child.NextSiblingElement(kWaypointTag))
    ReadWaypoint(child);
}

void Type_ScriptedMovement::ReadWaypoint(const vlm::xml::Element& element) {
  // A waypoint without a Position is skipped rather than left at the origin.
  if (!HasMember(element, "Vector3", "Position")) return ReportDamaged(*mObject, element, "it has no Position");
  PatrolWaypoint& waypoint = mWaypoints.emplace_back();
  waypoint.Deserialise(element);
  waypoint.Owner = this;
  // IDs read stay as read, duplicates included; only a missing one is given.
  if (waypoint.ID == 0) waypoint.ID = SmallestFreeId();
}

void Type_ScriptedMovement::WriteInstances(vlm::xml::Element& element) const {
  for (const auto& [name, record] : mInstances) {
    vlm::xml::Element child = element.AppendElement(kInstanceTag);
    // Records are written in map order, that is, sorted by name.
    child.SetAttribute(kInstanceNameAttribute, name);
    record->Serialise(&child);
  }
}

void Type_ScriptedMovement::ReadInstances(const vlm::xml::Element& element) {
  for (vlm::xml::Element child = element.FirstChildElement(kInstanceTag); child;
       child = child.NextSiblingElement(kInstanceTag)) {
    const std::string name = child.GetAttribute(kInstanceNameAttribute);
    if (name.empty()) {
      ReportDamaged(*mObject, child, "it names no mover");
      continue;
    }
    // A repeated name keeps the record read first and logs the rest.
    if (mInstances.contains(name)) {
      ReportDamaged(*mObject, child, "a record for \"" + name + "\" was read before");
      continue;
    }
    // The record gets its waypoint copy before its own fields are read into it.
    std::unique_ptr<BaseInstanceInfo> record = NewRecordFor(name);
    record->Deserialise(&child);
    mInstances.emplace(name, std::move(record));
  }
}

}  // namespace tvk::OC
