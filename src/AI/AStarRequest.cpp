/*
 * Supplies the goal-seeking search kind as a table of four static callbacks that the generic path
 * request calls through sKind. The goal cell is resolved from the goal position, the start cell
 * from the owner's position, arrival is tested by cell identity, and the remaining cost is
 * estimated from column and row distances.
 */
#include "AI/AStarRequest.h"

#include <cmath>

#include "Core/LevelGridNode.h"
#include "Core/LevelSystem.h"

namespace tvk {

const PathRequestKind AStarRequest::sKind = {&AStarRequest::ResolveGoal, &AStarRequest::ResolveStart, &AStarRequest::Reached,
                                             &AStarRequest::Estimate};

AStarRequest::AStarRequest(OC::Pathfinder* owner, PathOccupancyTest occupancyTest, mrl::Uint32 priority,
                           mrl::Uint32 maxPasses, const mrl::Vector3f& goalPosition, PathHeuristic heuristic)
    : PathRequest(sKind, owner, occupancyTest, priority, maxPasses) {
  mGoalPosition = goalPosition;
  mHeuristic = heuristic;
}

bool AStarRequest::ResolveGoal(PathRequest& request, const LevelSystem& grid) {
  request.mGoalCell = NodeAt(grid, request.mGoalPosition);
  return request.mGoalCell != nullptr;
}

bool AStarRequest::ResolveStart(PathRequest& request, const LevelSystem& grid) {
  request.mStartCell = OwnerCell(request, grid);
  if (!request.mStartCell) return false;
  // The start resolves only while the goal cell is free, so a search toward an occupied goal fails
  // at the start.
  return !CellAtPositionOccupied(grid, request.mGoalPosition, request.mOccupancyTest);
}

bool AStarRequest::Reached(PathRequest& request, const LevelGridNode& node, const LevelSystem&) {
  return &node == request.mGoalCell;
}

float AStarRequest::Estimate(const PathRequest& request, const LevelGridNode& node) {
  // With no heuristic, or no goal cell yet, every node estimates 0.
  if (!request.mHeuristic || !request.mGoalCell) return 0.0f;
  // Example: a node at column 3, row 7 and a goal at column 5, row 4 give dx 2 and dy 3, which the
  // heuristic combines.
  const float dx = std::fabs(static_cast<float>(node.mColumn) - static_cast<float>(request.mGoalCell->mColumn));
  const float dy = std::fabs(static_cast<float>(node.mRow) - static_cast<float>(request.mGoalCell->mRow));
  return request.mHeuristic(dx, dy);
}

}  // namespace tvk
