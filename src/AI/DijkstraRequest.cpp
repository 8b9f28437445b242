/*
 * Plugs an unguided search into PathRequest through a table of static callbacks. The goal is not
 * known in advance, so ResolveGoal always accepts and Estimate always gives 0. Reached decides the
 * goal by asking the predicate about each object in a cell.
 */
#include "AI/DijkstraRequest.h"

#include "Core/LevelGridNode.h"
#include "Core/LevelGridObject.h"
#include "Core/LevelSystem.h"

namespace tvk {

const PathRequestKind DijkstraRequest::sKind = {&DijkstraRequest::ResolveGoal, &DijkstraRequest::ResolveStart,
                                                &DijkstraRequest::Reached, &DijkstraRequest::Estimate};

DijkstraRequest::DijkstraRequest(OC::Pathfinder* owner, PathOccupancyTest occupancyTest, mrl::Uint32 priority,
                                 mrl::Uint32 maxPasses, PathGoalPredicate goalPredicate)
    : PathRequest(sKind, owner, occupancyTest, priority, maxPasses) {
  mGoalPredicate = goalPredicate;
}

DijkstraRequest::DijkstraRequest(OC::Pathfinder* owner, PathOccupancyTest occupancyTest, mrl::Uint32 priority,
                                 mrl::Uint32 maxPasses, PathGoalPredicate goalPredicate,
                                 const mrl::Vector3f& startPosition)
    : DijkstraRequest(owner, occupancyTest, priority, maxPasses, goalPredicate) {
  // Set after the delegated constructor runs, so ResolveStart uses this position instead of the
  // owner's cell.
  mStartPosition = startPosition;
  mUseStartPosition = true;
}

bool DijkstraRequest::ResolveGoal(PathRequest&, const LevelSystem&) { return true; }

bool DijkstraRequest::ResolveStart(PathRequest& request, const LevelSystem& grid) {
  request.mStartCell = request.mUseStartPosition ? NodeAt(grid, request.mStartPosition) : OwnerCell(request, grid);
  // A null start cell fails the start step.
  return request.mStartCell != nullptr;
}

bool DijkstraRequest::Reached(PathRequest& request, const LevelGridNode& node, const LevelSystem& grid) {
  if (!request.mGoalPredicate) return false;
  for (const LevelGridObject* object : grid.GetCell(node.mColumn, node.mRow)) {
    // Objects without an owner are skipped; the first accepted one makes the cell's centre the
    // goal position and the cell the goal cell.
    if (!object->mOwner || !request.mGoalPredicate(object->mOwner)) continue;
    request.mGoalPosition = node.mCentre;
    request.mGoalCell = &node;
    return true;
  }
  return false;
}

float DijkstraRequest::Estimate(const PathRequest&, const LevelGridNode&) { return 0.0f; }

}  // namespace tvk
