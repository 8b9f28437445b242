#pragma once
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

class LevelSystem;
struct LevelGridNode;
class PathRequest;

namespace OC {
class Pathfinder;
}

// Whether an object blocks its cell for a search.
using PathOccupancyTest = bool (*)(mrl::Object*);
// The estimated cost from a cell to the goal, from the column and row
// distances (cell counts).
using PathHeuristic = float (*)(float dx, float dy);
// Whether an object makes its cell the goal of an unguided search.
using PathGoalPredicate = bool (*)(mrl::Object*);

// What makes one kind of request behave as it does. Each kind has one
// constant instance; a request points at its kind's, so plain copies of a
// request (the manager's queue and current record) keep their kind.
struct PathRequestKind {
  bool (*prepare)(PathRequest& request, const LevelSystem& grid);
  bool (*start)(PathRequest& request, const LevelSystem& grid);
  bool (*isGoal)(PathRequest& request, const LevelGridNode& node, const LevelSystem& grid);
  float (*heuristic)(const PathRequest& request, const LevelGridNode& node);
};

// A path search as a requester describes it to the path manager: a plain
// copyable value. Its kind (AStarRequest, DijkstraRequest) travels with it.
// A default request has no kind and fails every operation; the manager's
// current record starts so.
class PathRequest {
 public:
  // The factor of a diagonal step's cost, and of diagonal runs in the
  // "Cardinal" heuristic.
  static const float sDiagonalFactor;

  // The heuristics, by the names the Pathfinder's "HeuristicType" uses.
  static float Cardinal(float dx, float dy);
  static float Euclidean(float dx, float dy);
  static float Manhattan(float dx, float dy);
  static float Dijkstra(float dx, float dy);
  // The occupancy tests, by the names of "OccupancyTest": a wall or a closed
  // door; a wall; a closed door; nothing.
  static bool IsBlocked(mrl::Object* object);
  static bool IsWall(mrl::Object* object);
  static bool IsDoor(mrl::Object* object);
  static bool AlwaysWalkable(mrl::Object* object);

  // The grid's path node there, or null outside the grid.
  static const LevelGridNode* NodeAt(const LevelSystem& grid, long long column, long long row);
  static const LevelGridNode* NodeAt(const LevelSystem& grid, const mrl::Vector3f& position);
  // The position lies in a cell that the test finds occupied; false outside.
  static bool CellAtPositionOccupied(const LevelSystem& grid, const mrl::Vector3f& position, PathOccupancyTest test);
  // The cell of the owner's position, or null (no owner, no Transform, off
  // the grid).
  static const LevelGridNode* OwnerCell(const PathRequest& request, const LevelSystem& grid);

  PathRequest() = default;

  // Resolves what can be known before the request is queued; false refuses it.
  bool Prepare(const LevelSystem& grid) { return mKind && mKind->prepare(*this, grid); }
  // Resolves the start when the search begins; false fails the request.
  bool Start(const LevelSystem& grid) { return mKind && mKind->start(*this, grid); }
  bool IsGoal(const LevelGridNode& node, const LevelSystem& grid) { return mKind && mKind->isGoal(*this, node, grid); }
  float Heuristic(const LevelGridNode& node) const { return mKind ? mKind->heuristic(*this, node) : 0.0f; }
  // Both have owners whose objects have the same name.
  bool SameOwner(const PathRequest& other) const;
  // Served before the other: a smaller priority value.
  bool HasLowerPriority(const PathRequest& other) const { return mPriority < other.mPriority; }

  bool IsKind(const PathRequestKind& kind) const { return mKind == &kind; }

  OC::Pathfinder* mOwner = nullptr;
  const LevelGridNode* mGoalCell = nullptr;
  PathOccupancyTest mOccupancyTest = nullptr;
  const LevelGridNode* mStartCell = nullptr;
  mrl::Uint32 mPriority = 0;
  // Expansions allowed for this request; 0 for no limit.
  mrl::Uint32 mMaxPasses = 0;
  // The target (A*), or the centre of the cell found (Dijkstra).
  mrl::Vector3f mGoalPosition;
  PathHeuristic mHeuristic = nullptr;
  PathGoalPredicate mGoalPredicate = nullptr;
  // Dijkstra: where to start instead of the owner's cell.
  mrl::Vector3f mStartPosition;
  bool mUseStartPosition = false;

 protected:
  PathRequest(const PathRequestKind& kind, OC::Pathfinder* owner, PathOccupancyTest occupancyTest,
              mrl::Uint32 priority, mrl::Uint32 maxPasses)
      : mOwner(owner),
        mOccupancyTest(occupancyTest),
        mPriority(priority),
        mMaxPasses(maxPasses),
        mKind(&kind) {}

 private:
  friend class PathManager;  // keeps a queued record's slot across copies
  const PathRequestKind* mKind = nullptr;
  // Where the record stands in the manager's queue (0: not there); a hint
  // that spares a scan.
  mrl::Uint32 mQueueSlot = 0;
};

}  // namespace tvk
