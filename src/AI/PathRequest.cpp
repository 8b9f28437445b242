/*
 * Provides the heuristics, occupancy tests and grid lookups that path requests point at. The
 * heuristics turn column and row distances into cost estimates. The tests look up components on a
 * cell's object. The lookups turn positions or coordinates into grid nodes, giving null off the
 * grid.
 */
#include "AI/PathRequest.h"

#include <algorithm>
#include <cmath>

#include "Core/LevelGridNode.h"
#include "Core/LevelSystem.h"
#include "ObjectComponents/Pathfinder.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Door.h"
#include "ObjectComponents/Type_Wall.h"
#include "mrl/Object.h"
#include "mrl/ObjectComponentTable.h"

namespace tvk {

const float PathRequest::sDiagonalFactor = static_cast<float>(std::sqrt(2.0));

// This counts diagonal steps for the shorter axis and straight steps for the rest. For dx=3, dy=5:
// 3×1.414 + 5 − 3 ≈ 6.24.
float PathRequest::Cardinal(float dx, float dy) {
  const float diagonal = std::min(dx, dy);
  return diagonal * sDiagonalFactor + std::max(dx, dy) - diagonal;
}

float PathRequest::Euclidean(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

float PathRequest::Manhattan(float dx, float dy) { return dx + dy; }

// A zero estimate makes the search expand by cost alone.
float PathRequest::Dijkstra(float, float) { return 0.0f; }

bool PathRequest::IsWall(mrl::Object* object) {
  return object && object->GetComponents().Get<OC::Type_Wall>() != nullptr;
}

// A door blocks only while it is closed; a null object or an object without a door blocks nothing.
bool PathRequest::IsDoor(mrl::Object* object) {
  const OC::Type_Door* door = object ? object->GetComponents().Get<OC::Type_Door>() : nullptr;
  return door && !door->IsOpen();
}

bool PathRequest::IsBlocked(mrl::Object* object) { return IsWall(object) || IsDoor(object); }

// This test finds no object blocking, so every non-empty cell counts as free.
bool PathRequest::AlwaysWalkable(mrl::Object*) { return false; }

// Negative coordinates are off the grid. Larger values are clamped to the 32-bit maximum so the
// cast cannot wrap them into a small, valid index.
const LevelGridNode* PathRequest::NodeAt(const LevelSystem& grid, long long column, long long row) {
  if (column < 0 || row < 0) return nullptr;
  return grid.GetNode(static_cast<mrl::Uint32>(std::min<long long>(column, 0xffffffffLL)),
                      static_cast<mrl::Uint32>(std::min<long long>(row, 0xffffffffLL)));
}

const LevelGridNode* PathRequest::NodeAt(const LevelSystem& grid, const mrl::Vector3f& position) {
  mrl::Uint32 column = 0;
  mrl::Uint32 row = 0;
  return grid.GetGridXY(position, column, row) ? grid.GetNode(column, row) : nullptr;
}

bool PathRequest::CellAtPositionOccupied(const LevelSystem& grid, const mrl::Vector3f& position,
                                         PathOccupancyTest test) {
  mrl::Uint32 column = 0;
  mrl::Uint32 row = 0;
  return grid.GetGridXY(position, column, row) && grid.IsCellOccupied(column, row, test);
}

const LevelGridNode* PathRequest::OwnerCell(const PathRequest& request, const LevelSystem& grid) {
  const mrl::Object* object = request.mOwner ? request.mOwner->GetObject() : nullptr;
  const OC::Transform* transform = object ? object->GetComponents().Get<OC::Transform>() : nullptr;
  return transform ? NodeAt(grid, transform->mPosition) : nullptr;
}

// Owners match by their objects' names, so two distinct components on same-named objects count as
// one owner.
bool PathRequest::SameOwner(const PathRequest& other) const {
  return mOwner && other.mOwner && mOwner->GetObject()->GetName().GetValue() == other.mOwner->GetObject()->GetName().GetValue();
}

}  // namespace tvk
