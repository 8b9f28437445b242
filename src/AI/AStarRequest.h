#pragma once
#include "AI/PathRequest.h"

namespace tvk {

// A search towards a goal position, guided by a heuristic. The goal cell is
// resolved when the request is queued (a goal off the grid is refused); the
// start cell, from the owner's position, when the search begins, which also
// fails while the goal cell is occupied.
class AStarRequest : public PathRequest {
 public:
  static const PathRequestKind sKind;

  AStarRequest(OC::Pathfinder* owner, PathOccupancyTest occupancyTest, mrl::Uint32 priority, mrl::Uint32 maxPasses,
               const mrl::Vector3f& goalPosition, PathHeuristic heuristic);

  static bool Is(const PathRequest& request) { return request.IsKind(sKind); }

 private:
  static bool ResolveGoal(PathRequest& request, const LevelSystem& grid);
  static bool ResolveStart(PathRequest& request, const LevelSystem& grid);
  static bool Reached(PathRequest& request, const LevelGridNode& node, const LevelSystem& grid);
  static float Estimate(const PathRequest& request, const LevelGridNode& node);
};

}  // namespace tvk
