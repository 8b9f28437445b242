/*
 * Keeps a grid of cells over the x/z plane, each an unordered set of grid-object pointers, with a
 * parallel vector of path nodes sharing the same row-major index. Create resizes both and files
 * every registered object again. AddGridObject and RemoveGridObject keep membership, and Update
 * moves objects from the moving list between cells once they cross into another cell. Each
 * insertion into or removal from a cell, and each NoteObjectChanged, records that cell's index in
 * the change log. Queries turn a world position into a column and row by adding the origin, half
 * the world size, and dividing by the square size.
 */
#include "Core/LevelSystem.h"

#include <algorithm>
#include <cmath>

#include "Core/LevelGridObject.h"
#include "ObjectComponents/Type_Door.h"
#include "ObjectComponents/Type_Wall.h"
#include "mrl/FloatToInteger.h"
#include "mrl/Object.h"
#include "mrl/ObjectComponentTable.h"

namespace tvk {

// Builds the default 32 x 32 grid of unit squares from the member defaults, which pass both checks
// in Create.
LevelSystem::LevelSystem() { Create(mWidth, mHeight, mSquareSize); }

bool LevelSystem::IsSizeAllowed(mrl::Uint32 width, mrl::Uint32 height) {
  // Widening to 64 bits before multiplying stops a product such as 65536 x 65536 from wrapping to
  // 0 in 32 bits and slipping under the limit.
  return width > 0 && height > 0 && mrl::Uint64{width} * height <= sMaxCells;
}

bool LevelSystem::IsSquareSizeAllowed(float squareSize) {
  // NaN fails both comparisons, so it is refused.
  return squareSize >= sMinSquareSize && squareSize <= sMaxSquareSize;
}

mrl::Uint32 LevelSystem::ClampedCellIndex(float gridCoordinate, float squareSize, mrl::Uint32 last) {
  // Written negated so that a NaN square size also returns 0. Example: coordinate 5.7, square size
  // 2 and last 31 give 2.85, which is truncated to 2.
  if (!(squareSize > 0.0f)) return 0;
  // Saturating, toward zero: a coordinate before the grid gives 0.
  return std::min(mrl::FloatToInteger<mrl::Uint32>(gridCoordinate / squareSize), last);
}

bool LevelSystem::Create(mrl::Uint32 width, mrl::Uint32 height, float squareSize) {
  // Both checks come before any member changes, so a refused size leaves the current grid and its
  // contents as they were.
  if (!IsSizeAllowed(width, height) || !IsSquareSizeAllowed(squareSize)) return false;
  mWidth = width;
  mHeight = height;
  mCells.assign(static_cast<size_t>(width) * height, Cell());
  mSquareSize = squareSize;
  mHalfSquare = squareSize * 0.5f;
  mWorldSizeX = static_cast<float>(width) * squareSize;
  mWorldSizeZ = static_cast<float>(height) * squareSize;
  // With the origin at half the world size, world x from -mOriginX up to mOriginX maps to grid x
  // from 0 to mWorldSizeX. With 32 unit squares, world x -16 falls in column 0.
  mOriginX = mWorldSizeX * 0.5f;
  mOriginZ = mWorldSizeZ * 0.5f;
  BuildNodes();
  // Every cell's earlier contents were discarded, so all cells count as changed.
  mChanges.NoteAll();
  // mMovingObjects is kept as it is, because the set of registered objects has not changed.
  for (LevelGridObject* object : mGridObjects) Enter(object);
  return true;
}

void LevelSystem::BuildNodes() {
  mNodes.assign(static_cast<size_t>(mWidth) * mHeight, LevelGridNode());
  for (mrl::Uint32 column = 0; column < mWidth; ++column) {
    for (mrl::Uint32 row = 0; row < mHeight; ++row) {
      LevelGridNode& node = mNodes[IndexOf(column, row)];
      node.mIndex = static_cast<mrl::Uint32>(IndexOf(column, row));
      // Example: column 0 with square size 1 and origin 16 gives 0 + 0.5 - 16 = -15.5.
      node.mCentre = {static_cast<float>(column) * mSquareSize + mHalfSquare - mOriginX, 0.0f,
                      static_cast<float>(row) * mSquareSize + mHalfSquare - mOriginZ};
      node.mColumn = column;
      node.mRow = row;
    }
  }
}

void LevelSystem::AddGridObject(LevelGridObject* object) {
  // The second field of insert's result is false for an object already registered, so duplicates
  // are ignored. Membership in the moving list is decided here, from the flag at join time.
  if (!object || !mGridObjects.insert(object).second) return;
  if (object->mGridUpdate) mMovingObjects.push_back(object);
  Enter(object);
}

void LevelSystem::RemoveGridObject(LevelGridObject* object) {
  if (!object || mGridObjects.erase(object) == 0) return;
  // The object was filed at mLastEnteredPosition. Leave notes the cell only when erase actually
  // removed the object.
  Leave(object, object->mLastEnteredPosition);
  // By membership: the GridUpdate flag may have changed since the object
  // joined, and a pointer left behind would dangle.
  const auto moving = std::find(mMovingObjects.begin(), mMovingObjects.end(), object);
  if (moving != mMovingObjects.end()) {
    *moving = mMovingObjects.back();
    mMovingObjects.pop_back();
  }
  // Also removes the object from the cell at its current position, if it stands there; otherwise
  // erase finds nothing and no change is noted.
  Leave(object, object->GetCurrentPosition());
}

void LevelSystem::Update() {
  for (LevelGridObject* object : mMovingObjects) {
    const mrl::Vector3<float> position = object->GetCurrentPosition();
    // Compares cell pointers, so two positions outside the grid (both null) count as the same cell
    // and the object stays unfiled.
    if (FindCell(position) == FindCell(object->mLastEnteredPosition)) {
      // Still in the cell it was filed in: nothing changes for the cells.
      object->mLastEnteredPosition = position;
      continue;
    }
    // Leave uses the old position; Enter then files the object by its current position and records
    // that position.
    Leave(object, object->mLastEnteredPosition);
    Enter(object);
  }
}

void LevelSystem::NoteObjectChanged(LevelGridObject& object) {
  // Only registered objects count. The cell is found from the position the object was last filed
  // at.
  if (!mGridObjects.contains(&object)) return;
  if (const Cell* cell = FindCell(object.mLastEnteredPosition)) NoteCell(*cell);
}

void LevelSystem::Enter(LevelGridObject* object) {
  const mrl::Vector3<float> position = object->GetCurrentPosition();
  if (Cell* cell = FindCell(position)) {
    cell->insert(object);
    NoteCell(*cell);
  }
  // Recorded even outside the grid, so Update compares against it later.
  object->mLastEnteredPosition = position;
}

void LevelSystem::Leave(LevelGridObject* object, const mrl::Vector3<float>& position) {
  Cell* cell = FindCell(position);
  if (cell && cell->erase(object) != 0) NoteCell(*cell);
}

// The pointer difference is the cell's index in mCells. This holds only for cells of mCells, and
// FindCell returns nothing else.
void LevelSystem::NoteCell(const Cell& cell) { mChanges.Note(static_cast<mrl::Uint32>(&cell - mCells.data())); }

LevelSystem::Cell* LevelSystem::FindCell(const mrl::Vector3<float>& position) {
  mrl::Uint32 column = 0;
  mrl::Uint32 row = 0;
  if (!GetGridXY(position, column, row)) return nullptr;
  return &mCells[IndexOf(column, row)];
}

const LevelSystem::Cell& LevelSystem::EmptyCell() {
  static const Cell* const empty = new Cell();  // lives until exit, never destroyed early
  return *empty;
}

const LevelSystem::Cell& LevelSystem::GetCell(mrl::Uint32 column, mrl::Uint32 row) const {
  // Out of range, the shared empty set lets callers iterate without any checks.
  if (column >= mWidth || row >= mHeight) return EmptyCell();
  return mCells[IndexOf(column, row)];
}

const LevelSystem::Cell& LevelSystem::GetCellAt(const mrl::Vector3<float>& position) const {
  // Truncation toward zero: a little before the near edge is column 0; far
  // outside, the negative number taken as unsigned falls outside.
  const float column = std::trunc((position.x + mOriginX) / mSquareSize);
  const float row = std::trunc((position.z + mOriginZ) / mSquareSize);
  // The negated form also rejects NaN. Example: with 32 unit squares, x -16.5 gives trunc(-0.5) =
  // -0, which passes >= 0 and becomes column 0.
  if (!(column >= 0.0f && row >= 0.0f && column < static_cast<float>(mWidth) && row < static_cast<float>(mHeight)))
    return EmptyCell();
  return GetCell(static_cast<mrl::Uint32>(column), static_cast<mrl::Uint32>(row));
}

bool LevelSystem::GetGridXY(const mrl::Vector3<float>& position, mrl::Uint32& column, mrl::Uint32& row) const {
  const float x = position.x + mOriginX;
  const float z = position.z + mOriginZ;
  // The grid is half-open: x exactly mWorldSizeX is outside. NaN fails every comparison.
  if (!(x >= 0.0f && x < mWorldSizeX && z >= 0.0f && z < mWorldSizeZ)) return false;
  // Rounding near the far edge must not step past the last cell.
  column = ClampedCellIndex(x, mSquareSize, mWidth - 1);
  row = ClampedCellIndex(z, mSquareSize, mHeight - 1);
  return true;
}

bool LevelSystem::GetGridXY(const mrl::Vector3<float>& position, mrl::Vector2<int>& cell) const {
  mrl::Uint32 column = 0;
  mrl::Uint32 row = 0;
  if (!GetGridXY(position, column, row)) return false;
  cell = {static_cast<int>(column), static_cast<int>(row)};
  return true;
}

bool LevelSystem::IsWithinLevel(const mrl::Vector3<float>& position) const {
  // The test is strict, so the near edge (x = -mOriginX) is outside here, although GetGridXY puts
  // it in column 0.
  return std::fabs(position.x) < mOriginX && std::fabs(position.z) < mOriginZ;
}

bool LevelSystem::SnapToCellCenter(mrl::Vector3<float>& position) const {
  // A position that is not finite names no cell to snap to.
  if (!std::isfinite(position.x) || !std::isfinite(position.z)) return false;
  const auto snap = [this](float value, float origin, mrl::Uint32 count) {
    // Positions outside the grid clamp to the edge cell. Example: x 3.2 with origin 16 and square
    // size 1 gives 19.2, so index 19, and 19 + 0.5 - 16 = 3.5.
    const mrl::Uint32 index = ClampedCellIndex(value + origin, mSquareSize, count - 1);
    return static_cast<float>(index) * mSquareSize + mHalfSquare - origin;
  };
  position.x = snap(position.x, mOriginX, mWidth);
  position.z = snap(position.z, mOriginZ, mHeight);
  return true;
}

LevelSystem::ObjectSet LevelSystem::GetObjectsInArea(const mrl::Vector3<float>& corner,
                                                     const mrl::Vector3<float>& otherCorner) const {
  ObjectSet found;
  // A corner that is not finite names no cell.
  for (const float value : {corner.x, corner.z, otherCorner.x, otherCorner.z})
    if (!std::isfinite(value)) return found;
  const auto index = [this](float value, float origin, mrl::Uint32 count) {
    // Clamping keeps both ends of each range inside the grid, so IndexOf never runs past mCells.
    return static_cast<long long>(ClampedCellIndex(value + origin, mSquareSize, count - 1));
  };
  const long long columnA = index(corner.x, mOriginX, mWidth);
  const long long columnB = index(otherCorner.x, mOriginX, mWidth);
  const long long rowA = index(corner.z, mOriginZ, mHeight);
  const long long rowB = index(otherCorner.z, mOriginZ, mHeight);
  for (long long row = std::min(rowA, rowB); row <= std::max(rowA, rowB); ++row)
    for (long long column = std::min(columnA, columnB); column <= std::max(columnA, columnB); ++column) {
      const Cell& cell = mCells[IndexOf(static_cast<mrl::Uint32>(column), static_cast<mrl::Uint32>(row))];
      // found is a set, so an object filed in several cells of the rectangle appears once.
      found.insert(cell.begin(), cell.end());
    }
  return found;
}

bool LevelSystem::IsCellOccupied(mrl::Uint32 column, mrl::Uint32 row, OccupancyTest test) const {
  // With no test nothing is occupied, so every cell in the grid counts as open.
  if (!test) return false;
  for (LevelGridObject* object : GetCell(column, row))
    if (object->mOwner && test(object->mOwner)) return true;
  return false;
}

// A Wall component always blocks; a Door component blocks only while it is closed.
bool LevelSystem::IsBlocking(mrl::Object* object) {
  if (!object) return false;
  if (object->GetComponents().Get<OC::Type_Wall>()) return true;
  const OC::Type_Door* door = object->GetComponents().Get<OC::Type_Door>();
  return door && !door->IsOpen();
}

bool LevelSystem::IsPositionBlocked(const mrl::Vector3<float>& position) const {
  for (LevelGridObject* object : GetCellAt(position))
    if (IsBlocking(object->mOwner)) return true;
  return false;
}

bool LevelSystem::IsInGrid(long long column, long long row) const {
  // Signed values let c - 1 at column 0 become -1 and be refused, rather than wrapping to a huge
  // unsigned value.
  return column >= 0 && row >= 0 && column < static_cast<long long>(mWidth) && row < static_cast<long long>(mHeight);
}

bool LevelSystem::IsOpen(long long column, long long row, OccupancyTest test) const {
  return IsInGrid(column, row) &&
         !IsCellOccupied(static_cast<mrl::Uint32>(column), static_cast<mrl::Uint32>(row), test);
}

const LevelGridNode* LevelSystem::GetNode(mrl::Uint32 column, mrl::Uint32 row) const {
  if (column >= mWidth || row >= mHeight) return nullptr;
  return &mNodes[IndexOf(column, row)];
}

std::vector<LevelGridNode*> LevelSystem::GetOpenNeighbors(mrl::Uint32 column, mrl::Uint32 row, OccupancyTest test) {
  std::vector<LevelGridNode*> open;
  if (!IsInGrid(column, row)) return open;
  const long long c = column;
  const long long r = row;
  const auto take = [&](long long x, long long z) {
    if (!IsOpen(x, z, test)) return false;
    open.push_back(&mNodes[IndexOf(static_cast<mrl::Uint32>(x), static_cast<mrl::Uint32>(z))]);
    return true;
  };
  // The side cells are taken first, because a diagonal depends on them.
  const bool left = take(c - 1, r);
  const bool right = take(c + 1, r);
  for (const long long nextRow : {r - 1, r + 1}) {
    // A diagonal is taken only when the cell in the next row and the side cell are both open.
    // Example: from (5,5), (4,4) is added only if (5,4) and (4,5) were taken.
    if (!take(c, nextRow)) continue;
    if (left) take(c - 1, nextRow);
    if (right) take(c + 1, nextRow);
  }
  return open;
}

bool LevelSystem::GetClosestOpenNeighborPos(const mrl::Vector3<float>& position, mrl::Vector3<float>& result) const {
  mrl::Uint32 column = 0;
  mrl::Uint32 row = 0;
  if (!GetGridXY(position, column, row)) return false;
  // The eight neighbours, starting with the previous row and going round. With strict <, the first
  // of equally near candidates in this order wins.
  static constexpr int sOffsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  const LevelGridNode* best = nullptr;
  float bestDistance = 0.0f;
  for (const auto& offset : sOffsets) {
    const long long x = static_cast<long long>(column) + offset[0];
    const long long z = static_cast<long long>(row) + offset[1];
    if (!IsInGrid(x, z)) continue;
    const LevelGridNode& node = mNodes[IndexOf(static_cast<mrl::Uint32>(x), static_cast<mrl::Uint32>(z))];
    // Only walls and closed doors rule a neighbour out; no occupancy test is used.
    if (IsPositionBlocked(node.mCentre)) continue;
    // Squared distance is enough for comparing. Node centres have y 0, so the position's y adds
    // the same amount to every candidate.
    const float distance = node.mCentre.DistanceSquared(position);
    if (!best || distance < bestDistance) {
      best = &node;
      bestDistance = distance;
    }
  }
  // Fails outside the grid, or when every neighbour is blocked or outside the grid; result is then
  // left unchanged.
  if (!best) return false;
  result = best->mCentre;
  return true;
}

}  // namespace tvk
