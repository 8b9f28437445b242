#pragma once
#include "AI/PathRequest.h"

namespace tvk {

// An unguided search for the nearest cell holding an object that the goal
// predicate accepts; the cell found becomes the goal. It starts in the
// owner's cell, or at a given start position.
class DijkstraRequest : public PathRequest {
 public:
  static const PathRequestKind sKind;

  // Starts in the owner's cell.
  DijkstraRequest(OC::Pathfinder* owner, PathOccupancyTest occupancyTest, mrl::Uint32 priority, mrl::Uint32 maxPasses,
                  PathGoalPredicate goalPredicate);
  // Starts at the position.
  DijkstraRequest(OC::Pathfinder* owner, PathOccupancyTest occupancyTest, mrl::Uint32 priority, mrl::Uint32 maxPasses,
                  PathGoalPredicate goalPredicate, const mrl::Vector3f& startPosition);

  static bool Is(const PathRequest& request) { return request.IsKind(sKind); }

 private:
  static bool ResolveGoal(PathRequest& request, const LevelSystem& grid);
  static bool ResolveStart(PathRequest& request, const LevelSystem& grid);
  // The predicate may mark what it accepts: it is asked object by object and
  // the first acceptance ends the test.
  static bool Reached(PathRequest& request, const LevelGridNode& node, const LevelSystem& grid);
  static float Estimate(const PathRequest& request, const LevelGridNode& node);
};

}  // namespace tvk
