#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "AI/PathRequest.h"
#include "ObjectComponents/MemberComponent.h"
#include "ObjectComponents/Updatable.h"
#include "mrl/Delegate.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

class Type_Cost;

// Gives its object paths from the path manager: it turns path wishes into
// requests (A* towards a position for the steering, Dijkstra towards the
// nearest unvisited waypoint for scripts), keeps the last path delivered
// (goal first, consumed from the back) and announces what happens through
// five events, which object scripts hear through the script extension
// ("regpathreturned", "regpathcomplete", "regpathrequested", "regnopath",
// "regpathapproximated").
//
// An "OccupancyTest" or "HeuristicType" that the file leaves out means
// "IsBlocked" and "Cardinal"; an unknown name is logged and changes nothing.
// The component withdraws its request when it shuts down and when it is
// destroyed, so the manager never reports to a component that is gone.
// Handlers of its events may request again, cancel or destroy the object.
class Pathfinder final : public WithComponentFile<Updatable> {
 public:
  // The owner bits that the path manager sets and clears.
  static constexpr mrl::Uint32 kQueued = 1;
  static constexpr mrl::Uint32 kSearching = 2;
  static constexpr mrl::Uint32 kDefaultPriority = 2;
  // Requests made from the component's own events, inside a request call
  // (a refusal answers at once), nest at most this deep.
  static constexpr mrl::Uint32 kMaxNestedRequests = 8;

  using HeuristicTable = std::unordered_map<std::string, PathHeuristic>;
  using OccupancyTable = std::unordered_map<std::string, PathOccupancyTest>;
  // The names of "HeuristicType" and "OccupancyTest".
  static const HeuristicTable& Heuristics();
  static const OccupancyTable& OccupancyTests();

  // Points the script extension's path slots (16 to 20) at the events of an
  // object's Pathfinder; done at start-up.
  static void HookScriptSlots();
  // The goal predicate of Dijkstra requests: a waypoint not yet claimed,
  // which it claims.
  static bool TakeUnvisitedWaypoint(mrl::Object* object);

  explicit Pathfinder(mrl::Object& owner);
  // Withdraws the request as Shutdown does.
  ~Pathfinder() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Takes the object's Type_Cost, then submits the request made while the
  // component was not initialised, if any.
  void Initialise() override;
  // Withdraws the queued or running request, and stops being the owner of
  // the manager's last one.
  void Shutdown() override;
  // "RequestPriority" (Uint32), "ApproximatePaths" (Boolean),
  // "OccupancyTest" and "HeuristicType" (String), in this order.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;
  // Lets go of the Type_Cost when it is removed.
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;
  // Nothing a frame: the manager's update drives the searches.
  void Update(const mrl::GameTime&) override {}

  // An A* path to the position at ground height (y 0); a request still
  // queued is replaced. Fires OnPathRequested first. Before Initialise (or
  // after Shutdown) the request waits, the latest in place of any earlier
  // one, and is submitted when the component initialises; the same holds
  // for the Dijkstra requests.
  void RequestPath(mrl::Vector3f goal);
  // The nearest reachable unvisited waypoint, within the given expansions
  // (0: no limit), from the object's cell or from a start position.
  void SubmitDijkstraRequest(mrl::Uint32 maxPasses);
  void SubmitDijkstraRequest(const mrl::Vector3f& start, mrl::Uint32 maxPasses);
  // Empties the path and withdraws the request (status 4, no event).
  void CancelCurrentPath();

  // From the path manager: a path (goal first) and its status; fires
  // OnPathReturned with the goal point.
  void DeliverPath(const std::vector<mrl::Vector3f>& path, mrl::Uint32 status);
  // From the path manager: status 3 and 5 fire OnNoPath; 2 begins an
  // approximation when approximate paths are wanted (OnPathApproximated),
  // and otherwise, or when it cannot begin, ends in status 3 and OnNoPath
  // (with approximations) or OnNoPath; 4 fires nothing.
  void ReportFailure(mrl::Uint32 status);

  // The path for the steering.
  void ClearPath() { mPath.clear(); }
  // The next point to walk to (the last of the path), if any.
  std::optional<mrl::Vector3f> NextPoint() const;
  // The goal (the first point), if any.
  std::optional<mrl::Vector3f> GoalPoint() const;
  void PopNextPoint();
  const std::vector<mrl::Vector3f>& GetPath() const { return mPath; }
  mrl::Uint32 GetStatus() const { return mStatus; }

  Type_Cost* GetCost() const { return mCost; }
  // The record that the component queues (the queue keeps its address).
  const PathRequest& GetRequestRecord() const { return mRequest; }
  // The functions in use: the named ones, or "IsBlocked" and "Cardinal".
  PathOccupancyTest GetOccupancyTest() const;
  PathHeuristic GetHeuristic() const;

  // Fired with the goal point of a delivered path; scripts get "x|y|z".
  DelegateList<const mrl::Vector3f&> OnPathReturned;
  // Offered to scripts; nothing fires it.
  DelegateList<> OnPathComplete;
  DelegateList<> OnNoPath;
  DelegateList<> OnPathRequested;
  DelegateList<> OnPathApproximated;

  PathOccupancyTest mOccupancyTest = nullptr;
  PathHeuristic mHeuristic = nullptr;
  bool mApproximatePaths = false;
  mrl::Uint32 mRequestPriority = kDefaultPriority;
  mrl::Uint32 mFlags = 0;
  mrl::Uint32 mStatus = 2;
  std::string mOccupancyTestName;
  std::string mHeuristicName;

 private:
  // Fires inside an event walk, so handlers may destroy the object; the
  // caller must not touch the component afterwards.
  void FireInWalk(DelegateList<>& event);
  // Fires OnPathRequested and queues the request in the component's record,
  // or replaces the queued one.
  void Submit(const PathRequest& request);
  void Queue(const PathRequest& request);
  void Withdraw();

  Type_Cost* mCost = nullptr;
  PathRequest mRequest;
  std::vector<mrl::Vector3f> mPath;
  // Between Initialise and Shutdown.
  bool mLive = false;
  // The request made while not live.
  std::optional<PathRequest> mWaiting;
  // Request calls under way on the stack.
  mrl::Uint32 mNesting = 0;
};

}  // namespace tvk::OC
