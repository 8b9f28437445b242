/*
 * Turns an object's path wishes into A* or Dijkstra requests for the path manager, then receives
 * the results and announces them through delegate events. Before Initialise or after Shutdown, the
 * latest request waits in mWaiting. Once live, Submit fires OnPathRequested inside an event walk
 * and queues the request, with nesting capped for handlers that request again. The manager reports
 * back through DeliverPath or ReportFailure, which set mStatus and fire the matching event. The
 * delivered path keeps its goal first and is consumed from the back by NextPoint and PopNextPoint.
 * XML keeps four members, and the occupancy and heuristic names are resolved through two static
 * tables.
 */
#include "ObjectComponents/Pathfinder.h"

#include "AI/AStarRequest.h"
#include "AI/DijkstraRequest.h"
#include "AI/PathManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Type_Cost.h"
#include "ObjectComponents/Type_Waypoint.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

using PathfinderClass = bind::Class<Pathfinder, mrl::ObjectComponent>;

// These names are shared by Serialise, Deserialise and the error log for unknown names.
constexpr const char* kPriorityMember = "RequestPriority";
constexpr const char* kApproximateMember = "ApproximatePaths";
constexpr const char* kOccupancyMember = "OccupancyTest";
constexpr const char* kHeuristicMember = "HeuristicType";

const ComponentRegistrar<Pathfinder> sRegistrar;
const ComponentAccessorBinding<Pathfinder> sAccessors;

// The class lives in "tvk::OC": scripts reach pathfinders through
// "addPathfinder" and "getPathfinder".
[[maybe_unused]] const bool sScriptClass = [] {
  ScriptEngine& engine = CreateScriptEngine();
  // When the script engine is not open, nothing is bound and the flag is false.
  if (!engine.IsOpen()) return false;
  PathfinderClass(engine.GetNamespace("tvk::OC"), "Pathfinder")
      .Func("submitdijkstrarequest",
            [](Pathfinder& pathfinder, mrl::Int32 maxPasses) {
              // Script integers arrive signed; the lambdas cast them to the unsigned pass count.
              pathfinder.SubmitDijkstraRequest(static_cast<mrl::Uint32>(maxPasses));
            })
      .Func("submitdijkstrarequest",
            [](Pathfinder& pathfinder, const mrl::Vector3f& start, mrl::Int32 maxPasses) {
              pathfinder.SubmitDijkstraRequest(start, static_cast<mrl::Uint32>(maxPasses));
            })
      .Func("CancelCurrentPath", &Pathfinder::CancelCurrentPath);
  return true;
}();

// Instantiated once per event member. Returns that event of the object's Pathfinder, or null when
// the object has none.
template <auto Event>
auto* FindPathEvent(mrl::Object& object) {
  Pathfinder* pathfinder = object.GetComponents().Get<Pathfinder>();
  return pathfinder ? &(pathfinder->*Event) : nullptr;
}

[[maybe_unused]] const bool sPathSlotsHooked = [] {
  // Runs during static initialisation, so the slots point at the events before any script
  // registers.
  Pathfinder::HookScriptSlots();
  return true;
}();

PathManager* Manager() { return mrl::Services::Get<PathManager>(); }

// The name of the function in the table, or null when it has none.
template <typename Table, typename Function>
const std::string* NameOf(const Table& table, Function function) {
  // Linear search by value. A null function matches no table entry, so it gives null.
  for (const auto& [name, entry] : table)
    if (entry == function) return &name;
  return nullptr;
}

// The element of a String member, for the line of a bad name.
vlm::xml::Element StringMember(const vlm::xml::Element& parent, const char* name) {
  // Returns the first String child with that name, or an empty element when there is none.
  for (vlm::xml::Element child = parent.FirstChildElement("String"); child; child = child.NextSiblingElement("String"))
    if (child.GetAttribute("name") == name) return child;
  return vlm::xml::Element();
}

}  // namespace

void Pathfinder::HookScriptSlots() {
  ScriptExtension::SetEventSource<ScriptExtension::PathReturned>(&FindPathEvent<&Pathfinder::OnPathReturned>);
  ScriptExtension::SetEventSource<ScriptExtension::PathComplete>(&FindPathEvent<&Pathfinder::OnPathComplete>);
  ScriptExtension::SetEventSource<ScriptExtension::PathRequested>(&FindPathEvent<&Pathfinder::OnPathRequested>);
  ScriptExtension::SetEventSource<ScriptExtension::NoPath>(&FindPathEvent<&Pathfinder::OnNoPath>);
  ScriptExtension::SetEventSource<ScriptExtension::PathApproximated>(&FindPathEvent<&Pathfinder::OnPathApproximated>);
}

const Pathfinder::HeuristicTable& Pathfinder::Heuristics() {
  // A function-local static, built on the first call and shared afterwards.
  static const HeuristicTable table = {{"Cardinal", &PathRequest::Cardinal},
                                       {"Euclidean", &PathRequest::Euclidean},
                                       {"Manhattan", &PathRequest::Manhattan},
                                       {"Dijkstra", &PathRequest::Dijkstra}};
  return table;
}

const Pathfinder::OccupancyTable& Pathfinder::OccupancyTests() {
  static const OccupancyTable table = {{"IsBlocked", &PathRequest::IsBlocked},
                                       {"IsWall", &PathRequest::IsWall},
                                       {"IsDoor", &PathRequest::IsDoor},
                                       {"AlwaysWalkable", &PathRequest::AlwaysWalkable}};
  return table;
}

bool Pathfinder::TakeUnvisitedWaypoint(mrl::Object* object) {
  Type_Waypoint* waypoint = object ? object->GetComponents().Get<Type_Waypoint>() : nullptr;
  // Null objects, objects without a waypoint and already-claimed waypoints all fail. The first
  // test of a waypoint claims it, so later tests of that waypoint fail.
  if (!waypoint || waypoint->mClaimed) return false;
  waypoint->mClaimed = true;
  return true;
}

Pathfinder::Pathfinder(mrl::Object& owner) : WithComponentFile<Updatable>(owner, false) {}

Pathfinder::~Pathfinder() { Withdraw(); }

// A request made before now (by a script of the object's, say, or its
// Steering) has waited for this.
void Pathfinder::Initialise() {
  mCost = mObject->GetComponents().Get<Type_Cost>();
  // Set before submitting, so Submit queues the waiting request instead of storing it back into
  // mWaiting.
  mLive = true;
  if (!mWaiting) return;
  // Copied before reset because reset destroys the stored value.
  const PathRequest waiting = *mWaiting;
  mWaiting.reset();
  Submit(waiting);
}

void Pathfinder::Shutdown() {
  // Cleared first, so any request made from now on waits instead of queuing.
  mLive = false;
  Withdraw();
}

void Pathfinder::Withdraw() {
  // Looked up now: the manager may be gone before the objects at the end of
  // the game, and then nothing holds this component any more.
  if (PathManager* manager = Manager()) manager->ForgetOwner(*this);
  // No owner bits remain, so CancelCurrentPath calls no manager afterwards.
  mFlags = 0;
}

void Pathfinder::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed == mCost) mCost = nullptr;
}

PathOccupancyTest Pathfinder::GetOccupancyTest() const {
  // A null function means the default, IsBlocked.
  return mOccupancyTest ? mOccupancyTest : &PathRequest::IsBlocked;
}

PathHeuristic Pathfinder::GetHeuristic() const { return mHeuristic ? mHeuristic : &PathRequest::Cardinal; }

// ---- XML

void Pathfinder::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  std::string occupancyName = mOccupancyTestName;
  std::string heuristicName = mHeuristicName;
  // A function found in a table is written under its table name; otherwise the stored name is
  // written.
  if (const std::string* name = NameOf(OccupancyTests(), mOccupancyTest)) occupancyName = *name;
  if (const std::string* name = NameOf(Heuristics(), mHeuristic)) heuristicName = *name;
  const MemberWriter writer{this, node ? node->ToElement() : vlm::xml::Element()};
  // Each SaveValue returns the writer, so the innermost call writes first: priority,
  // approximation, occupancy, then heuristic.
  SaveValue(SaveValue(SaveValue(SaveValue(writer, kPriorityMember, mRequestPriority), kApproximateMember,
                                mApproximatePaths),
                      kOccupancyMember, occupancyName),
            kHeuristicMember, heuristicName);
}

void Pathfinder::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  // Starting from the stored names, a member missing from the file leaves both the name and the
  // function as they were.
  std::string occupancyName = mOccupancyTestName;
  std::string heuristicName = mHeuristicName;
  const MemberReader reader{this, element};
  LoadValue(LoadValue(LoadValue(LoadValue(reader, kPriorityMember, mRequestPriority), kApproximateMember,
                                mApproximatePaths),
                      kOccupancyMember, occupancyName),
            kHeuristicMember, heuristicName);

  // A name is taken with its function; an unknown one changes neither.
  const auto take = [&](const auto& table, const char* member, const std::string& name, std::string& keptName,
                        auto& keptFunction) {
    // An unchanged name, including an empty one from a missing member, does nothing.
    if (name == keptName) return;
    const auto found = table.find(name);
    if (found != table.end()) {
      keptName = name;
      keptFunction = found->second;
      return;
    }
    const std::string& source = ReadSource::Current();
    // The log reads "source:row", with the row taken from the offending String element.
    MRL_LOG(mrl::LOG_ERROR) << (source.empty() ? std::string("Object file") : source) << ":"
                            << StringMember(element, member).GetRow() << ": Pathfinder of object "
                            << mObject->GetName().GetText() << ": unknown " << member << " \"" << name << "\" ignored.";
  };
  take(OccupancyTests(), kOccupancyMember, occupancyName, mOccupancyTestName, mOccupancyTest);
  take(Heuristics(), kHeuristicMember, heuristicName, mHeuristicName, mHeuristic);
}

// ---- requests

void Pathfinder::FireInWalk(DelegateList<>& event) {
  // The walk scope spans the whole Fire, so handlers may destroy the object.
  const mrl::ObjectManager::EventWalkScope walk;
  event.Fire();
}

void Pathfinder::Submit(const PathRequest& request) {
  if (!mLive) {
    // Kept (the latest one) until Initialise: the owner's Steering waits
    // for an answer, and a request dropped here would never bring one.
    mWaiting = request;
    return;
  }
  // Each Submit call on the stack raises mNesting. Calls at depths 0 through 7 run, so the ninth
  // nested call is refused; it sets the status but fires no event.
  if (mNesting >= kMaxNestedRequests) {
    // A handler that asks again on every refusal would never return.
    MRL_LOG(mrl::LOG_ERROR) << "Pathfinder of object " << mObject->GetName().GetText() << ": a request made "
                            << mNesting << " deep inside its own path events is refused.";
    mStatus = PathRefused;
    return;
  }
  // The walk keeps the component's memory while handlers run, whatever
  // they destroy, until the call is over.
  const mrl::ObjectManager::EventWalkScope walk;
  ++mNesting;
  OnPathRequested.Fire();
  // A handler may have shut the component down; in that case the request is dropped.
  if (mLive) Queue(request);
  --mNesting;
}

void Pathfinder::Queue(const PathRequest& request) {
  PathManager* manager = Manager();
  // With no manager, the refusal is reported at once and fires OnNoPath.
  if (!manager) {
    ReportFailure(PathRefused);
    return;
  }
  // A queued request is updated in place. Otherwise it is copied into mRequest first, because the
  // queue keeps that address.
  if (mFlags & kQueued) {
    manager->UpdateRequest(request);
    return;
  }
  mRequest = request;
  manager->AddRequest(mRequest);
}

void Pathfinder::RequestPath(mrl::Vector3f goal) {
  // The goal is flattened to ground height before the request is built.
  goal.y = 0.0f;
  Submit(AStarRequest(this, GetOccupancyTest(), mRequestPriority, 0, goal, GetHeuristic()));
}

void Pathfinder::SubmitDijkstraRequest(mrl::Uint32 maxPasses) {
  Submit(DijkstraRequest(this, GetOccupancyTest(), mRequestPriority, maxPasses, &TakeUnvisitedWaypoint));
}

void Pathfinder::SubmitDijkstraRequest(const mrl::Vector3f& start, mrl::Uint32 maxPasses) {
  Submit(DijkstraRequest(this, GetOccupancyTest(), mRequestPriority, maxPasses, &TakeUnvisitedWaypoint, start));
}

void Pathfinder::CancelCurrentPath() {
  mPath.clear();
  mWaiting.reset();
  // The manager is called only while it still holds the request as queued or searching.
  if (!(mFlags & (kQueued | kSearching))) return;
  if (PathManager* manager = Manager()) manager->CancelRequest(*this);
}

// ---- results

void Pathfinder::DeliverPath(const std::vector<mrl::Vector3f>& path, mrl::Uint32 status) {
  // The status and path are stored even when empty. An empty path fires no event.
  mStatus = status;
  mPath = path;
  if (mPath.empty()) return;
  // A copy: a handler may change the path while the event runs.
  const mrl::Vector3f goal = mPath.front();
  const mrl::ObjectManager::EventWalkScope walk;
  OnPathReturned.Fire(goal);
}

void Pathfinder::ReportFailure(mrl::Uint32 status) {
  mStatus = status;
  // PathNone and PathRefused fire OnNoPath straight away. PathNotFound tries an approximation only
  // when mApproximatePaths is set. Any other status is only stored.
  switch (status) {
    case PathNone:
    case PathRefused:
      FireInWalk(OnNoPath);
      return;
    case PathNotFound:
      if (!mApproximatePaths) {
        FireInWalk(OnNoPath);
        return;
      }
      // BeginApproximation must succeed for OnPathApproximated to fire.
      if (PathManager* manager = Manager(); manager && manager->BeginApproximation(*this)) {
        FireInWalk(OnPathApproximated);
        return;
      }
      // No approximation can begin (the object's own cell is blocked): no
      // path will follow.
      mStatus = PathNone;
      FireInWalk(OnNoPath);
      return;
    default:
      return;
  }
}

// ---- the path for the steering

std::optional<mrl::Vector3f> Pathfinder::NextPoint() const {
  // The path is stored goal first. For {goal, b, a}, NextPoint gives a, and PopNextPoint leaves
  // {goal, b}.
  if (mPath.empty()) return std::nullopt;
  return mPath.back();
}

std::optional<mrl::Vector3f> Pathfinder::GoalPoint() const {
  if (mPath.empty()) return std::nullopt;
  return mPath.front();
}

void Pathfinder::PopNextPoint() {
  if (!mPath.empty()) mPath.pop_back();
}

}  // namespace tvk::OC
