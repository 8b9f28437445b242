/*
 * Lays a uniform grid over the level, turns world rectangles into clamped cell ranges, and keeps
 * in each cell the entries of the bodies filed there. Cells are stored column by column next to a
 * bitmap with one bit for each cell. Register and Unregister visit only the cells of a range that
 * lie inside the grid, insert or erase the entry in each, and then reset that cell's bit from its
 * count, so ForEachCell and ForEachOccupiedCell can skip empty cells. Building the grid and each
 * mutation take a fresh revision from a counter that all grids share. A GridCell keeps its first
 * entry inline and the rest in a heap array that doubles when full.
 */
#include "Physics/CollisionGrid.h"

#include <algorithm>
#include <atomic>

#include "Core/LevelSystem.h"
#include "Physics/Body.h"

namespace tvk {
namespace {

// The interval [0, size] (or [size, 0] for a negative size) holding value.
float ClampToWorld(float value, float worldSize) {
  // min and max keep low ≤ high, as std::clamp requires: a size of 32 clamps 40 to 32 and −3 to 0,
  // and a size of −32 gives the interval [−32, 0].
  const float low = std::min(0.0f, worldSize);
  const float high = std::max(0.0f, worldSize);
  return std::clamp(value, low, high);
}

}  // namespace

GridGeometry GridGeometry::FromLevelGrid(const LevelSystem& levelGrid) {
  GridGeometry geometry;
  geometry.width = levelGrid.GetWidth();
  geometry.height = levelGrid.GetHeight();
  geometry.squareSize = levelGrid.GetSquareSize();
  // The world extent is the column count times the square size: 64 columns of 0.5 give 32.
  geometry.worldSizeX = static_cast<float>(geometry.width) * geometry.squareSize;
  geometry.worldSizeZ = static_cast<float>(geometry.height) * geometry.squareSize;
  geometry.originX = levelGrid.GetOriginX();
  geometry.originZ = levelGrid.GetOriginZ();
  return geometry;
}

CellRange CellRange::Around(const GridGeometry& geometry, float centreX, float centreZ, float halfX, float halfZ) {
  // Adding the origin moves world coordinates into grid space, where 0 is the grid's edge: with
  // the default origin of 16, world x −16 becomes 0.
  const float gridX = centreX + geometry.originX;
  const float gridZ = centreZ + geometry.originZ;
  CellRange range;
  // The column or row of a clamped grid-space coordinate: at most the count,
  // the one past the grid that a range may end on. NaN and a square size
  // that is not positive give the first; a geometry of infinite size gives
  // the count.
  const auto column = [&geometry](float gridCoordinate) {
    return LevelSystem::ClampedCellIndex(ClampToWorld(gridCoordinate, geometry.worldSizeX), geometry.squareSize,
                                         geometry.width);
  };
  const auto row = [&geometry](float gridCoordinate) {
    return LevelSystem::ClampedCellIndex(ClampToWorld(gridCoordinate, geometry.worldSizeZ), geometry.squareSize,
                                         geometry.height);
  };
  // Each edge is clamped on its own, so a rectangle that lies wholly past one side of the world
  // gets the same clamped edge for both ends.
  range.firstColumn = column(gridX - halfX);
  range.lastColumn = column(gridX + halfX);
  range.firstRow = row(gridZ - halfZ);
  range.lastRow = row(gridZ + halfZ);
  return range;
}

CellRange CellRange::OfBody(const GridGeometry& geometry, const Body& body) {
  // mPosition is dereferenced without a check; every caller in the handler checks HasPosition
  // first. The footprint is a square of the bounding radius for every shape.
  const mrl::Vector3<float>& position = *body.mPosition;
  return Around(geometry, position.x, position.z, body.mBoundingRadius, body.mBoundingRadius);
}

CellEntry CellEntry::Of(Body* body) {
  // A body without collision is still filed, but with zero masks, so the mask test in QueryCells
  // rejects it.
  if (!body->mCollision) return {body, 0, 0};
  return {body, body->mCollideBits, body->mCanCollideBits};
}

// Linear search over the inline entry and the heap array, in filing order.
CellEntry* GridCell::Find(const Body* body) {
  for (mrl::Uint32 index = 0; index < mCount; ++index) {
    if (At(index).body == body) return &At(index);
  }
  return nullptr;
}

void GridCell::Insert(const CellEntry& entry) {
  if (CellEntry* filed = Find(entry.body)) {
    *filed = entry;
    return;
  }
  // mMore is full when it holds mCount − 1 entries, e.g. at count 1 with capacity 0 it grows to 2,
  // at count 3 to 4, then to 8. The mCount > 0 test keeps mCount − 1 from wrapping and lets the
  // first entry go into mFirst.
  if (mCount > 0 && mCount - 1 == mMoreCapacity) {
    const mrl::Uint32 capacity = std::max<mrl::Uint32>(2, mMoreCapacity * 2);
    auto more = std::make_unique<CellEntry[]>(capacity);
    std::copy(mMore.get(), mMore.get() + mMoreCapacity, more.get());
    mMore = std::move(more);
    mMoreCapacity = capacity;
  }
  At(mCount) = entry;
  ++mCount;
}

void GridCell::Erase(const Body* body) {
  for (mrl::Uint32 index = 0; index < mCount; ++index) {
    if (At(index).body != body) continue;
    // The last entry moves into the gap, which is O(1) but changes the order; erasing the last
    // entry copies it onto itself.
    At(index) = At(mCount - 1);
    --mCount;
    return;
  }
}

bool GridCell::Contains(const Body* body) const {
  bool found = false;
  // Every entry is visited; the search does not stop at the first match.
  ForEach([body, &found](const CellEntry& entry) { found = found || entry.body == body; });
  return found;
}

const GridCell& GridCell::Empty() {
  // Built on first use and shared by every out-of-grid read.
  static const GridCell empty;
  return empty;
}

CollisionGrid::CollisionGrid(mrl::Uint32 width, mrl::Uint32 height)
    : mWidth(width),
      mHeight(height),
      mCells(static_cast<size_t>(width) * height),
      mOccupied((mCells.size() + 63) / 64, 0) {
  // Even a freshly built grid gets a number that no other grid state has had.
  TakeNewRevision();
}

void CollisionGrid::TakeNewRevision() {
  // Shared by every grid, so a grid made where a freed one lay never repeats
  // the freed one's number.
  static std::atomic<mrl::Uint64> sLastRevision{0};
  // fetch_add returns the previous value, so the first revision is 1 and 0 is never handed out;
  // atomicity alone keeps the numbers distinct.
  mRevision = sLastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CollisionGrid::MarkOccupied(size_t index, bool occupied) {
  // Cell 70 lands in word 1, bit 6.
  const mrl::Uint64 bit = mrl::Uint64{1} << (index % 64);
  if (occupied) {
    mOccupied[index / 64] |= bit;
  } else {
    mOccupied[index / 64] &= ~bit;
  }
}

const GridCell& CollisionGrid::GetCell(mrl::Uint32 column, mrl::Uint32 row) const {
  // Reads outside the grid return the shared empty cell instead of indexing past mCells.
  return IsInside(column, row) ? mCells[IndexOf(column, row)] : GridCell::Empty();
}

template <typename Visit>
void CollisionGrid::ForEachInsideCell(const CellRange& range, Visit visit) {
  // A range may end one past the grid, so the ends are capped at the last column and row. With a
  // width of 0 the cap is 0, and IsInside then rejects every cell.
  const mrl::Uint32 lastColumn = std::min(range.lastColumn, mWidth == 0 ? 0u : mWidth - 1);
  const mrl::Uint32 lastRow = std::min(range.lastRow, mHeight == 0 ? 0u : mHeight - 1);
  for (mrl::Uint32 column = range.firstColumn; column <= lastColumn; ++column) {
    for (mrl::Uint32 row = range.firstRow; row <= lastRow; ++row) {
      if (!IsInside(column, row)) continue;
      const size_t index = IndexOf(column, row);
      visit(mCells[index]);
      // Resetting the bit after each visit keeps it matching the cell's count.
      MarkOccupied(index, mCells[index].Size() != 0);
    }
  }
}

void CollisionGrid::Register(const CellEntry& entry, const CellRange& range) {
  TakeNewRevision();
  // The revision advances on every call, even when the range lies wholly outside the grid.
  ForEachInsideCell(range, [&entry](GridCell& cell) { cell.Insert(entry); });
}

void CollisionGrid::Unregister(const Body* body, const CellRange& range) {
  TakeNewRevision();
  ForEachInsideCell(range, [body](GridCell& cell) { cell.Erase(body); });
}

void CollisionGrid::Clear() {
  TakeNewRevision();
  // Assigning a fresh cell releases its heap array as well as its count.
  for (GridCell& cell : mCells) cell = GridCell();
  std::fill(mOccupied.begin(), mOccupied.end(), 0);
}

}  // namespace tvk
