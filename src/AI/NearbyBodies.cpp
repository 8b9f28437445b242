#include "AI/NearbyBodies.h"

#include <cmath>

#include "AI/NeighbourIndex.h"
#include "Core/LevelManager.h"
#include "Physics/Body.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "mrl/Services.h"

namespace tvk {

namespace {

mrl::Uint32 CellsOnLevel(float distance, const LevelManager* levels) {
  const float squareSize = levels ? levels->mSystem.GetSquareSize() : 0.0f;
  if (!(distance > 0.0f) || !(squareSize > 0.0f)) return 0;
  const float cells = std::ceil(distance / squareSize);
  // A distance beyond any level still gives a count the grid clamps.
  return cells >= 65536.0f ? 65536u : static_cast<mrl::Uint32>(cells);
}

}  // namespace

mrl::Uint32 NearbyBodies::CellsWithin(float distance) {
  return CellsOnLevel(distance, mrl::Services::Get<LevelManager>());
}

void NearbyBodies::Collect(const Body& body, float distance, List& nearby) {
  nearby.clear();
  const PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  const CollisionHandler* handler = physics ? physics->GetCollisionHandler() : nullptr;
  if (!handler) return;
  // The level grid is looked up once for both the reach and the cells.
  const LevelManager* levels = mrl::Services::Get<LevelManager>();
  const GridGeometry geometry = levels ? GridGeometry::FromLevelGrid(levels->mSystem) : handler->GetGeometry();
  CellRange range;
  if (!handler->GetNearbyRange(geometry, &body, CellsOnLevel(distance, levels), range)) return;
  // One copy of the grid serves every query until the grid changes.
  static NeighbourIndex sIndex;
  const CollisionGrid& grid = *handler->GetGrid();
  if (!sIndex.IsCurrent(grid)) sIndex.Rebuild(grid);
  sIndex.Collect(range, nearby);
}

}  // namespace tvk
