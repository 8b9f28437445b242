#pragma once
#include <bit>
#include <memory>
#include <vector>

#include "mrl/Types.h"

namespace tvk {

class Body;
class LevelSystem;

// Where the collision grid lies: the level grid's columns, rows and square
// size, and the offsets that turn world x and z into grid space.
struct GridGeometry {
  mrl::Uint32 width = 32;
  mrl::Uint32 height = 32;
  float squareSize = 1.0f;
  float worldSizeX = 32.0f;
  float worldSizeZ = 32.0f;
  float originX = 16.0f;
  float originZ = 16.0f;

  static GridGeometry FromLevelGrid(const LevelSystem& levelGrid);
};

// An inclusive rectangle of cells. The last column and row may be one past
// the grid (width, height): such cells are outside and read as empty.
struct CellRange {
  mrl::Uint32 firstColumn = 0;
  mrl::Uint32 firstRow = 0;
  mrl::Uint32 lastColumn = 0;
  mrl::Uint32 lastRow = 0;

  bool operator==(const CellRange&) const = default;

  // The cells under the rectangle centred on (x, z) with the half extents,
  // clamped to the world.
  static CellRange Around(const GridGeometry& geometry, float centreX, float centreZ, float halfX, float halfZ);
  // The cells under a body's footprint at its current position.
  static CellRange OfBody(const GridGeometry& geometry, const Body& body);
};

// What a cell keeps of a body: the body and what the broad phase filters
// on, copied when the body is filed. A body whose flag or masks change is
// refreshed, and so filed again, before the next broad phase; keeping them
// here spares the broad phase a visit to every body it passes over. A body
// without collision keeps empty masks, which meet nothing.
struct CellEntry {
  Body* body = nullptr;
  mrl::Uint32 collideBits = 0;
  mrl::Uint32 canCollideBits = 0;

  static CellEntry Of(Body* body);
  bool SameFilterAs(const CellEntry& other) const {
    return collideBits == other.collideBits && canCollideBits == other.canCollideBits;
  }
};

// The bodies filed in one cell, each once, in the order they were filed (a
// removal moves the last one into its place): iteration never depends on
// where the bodies lie in memory, so runs repeat. The first entry lives in
// the cell itself and a cell takes 32 bytes, so the common cell of one body
// costs one memory access and a query's few rows of a column share a line.
class alignas(32) GridCell {
 public:
  // Adds the body, or updates its entry in place.
  void Insert(const CellEntry& entry);
  void Erase(const Body* body);
  bool Contains(const Body* body) const;
  size_t Size() const { return mCount; }

  template <typename Visit>
  void ForEach(Visit visit) const {
    if (mCount == 0) return;
    visit(mFirst);
    for (mrl::Uint32 index = 1; index < mCount; ++index) visit(mMore[index - 1]);
  }

  // The cell every query outside the grid reads.
  static const GridCell& Empty();

 private:
  CellEntry& At(mrl::Uint32 index) { return index == 0 ? mFirst : mMore[index - 1]; }
  CellEntry* Find(const Body* body);

  CellEntry mFirst;
  mrl::Uint32 mCount = 0;
  mrl::Uint32 mMoreCapacity = 0;
  // The entries after the first.
  std::unique_ptr<CellEntry[]> mMore;
};

// A uniform grid of cells over the level. Cells are stored column by column
// (cell (column c, row r) is cells[c × height + r]) because every walk over
// a range goes down the rows of one column before the next column.
class CollisionGrid {
 public:
  CollisionGrid(mrl::Uint32 width, mrl::Uint32 height);

  mrl::Uint32 GetWidth() const { return mWidth; }
  mrl::Uint32 GetHeight() const { return mHeight; }

  // The cell, or the shared empty cell outside the grid.
  const GridCell& GetCell(mrl::Uint32 column, mrl::Uint32 row) const;
  // Visits the cell of every column (outer) and row (inner) of the range;
  // cells outside the grid read as the shared empty cell.
  // Empty cells are passed over through a bitmap small enough to stay in
  // the cache, so most of a walk never touches the cells themselves.
  template <typename Visit>
  void ForEachCell(const CellRange& range, Visit visit) const {
    for (mrl::Uint32 column = range.firstColumn; column <= range.lastColumn; ++column) {
      for (mrl::Uint32 row = range.firstRow; row <= range.lastRow; ++row) {
        if (!IsInside(column, row)) {
          visit(GridCell::Empty());
        } else if (IsOccupied(IndexOf(column, row))) {
          visit(mCells[IndexOf(column, row)]);
        }
      }
    }
  }
  // Visits every cell holding a body, with its place in the storage order
  // (column × height + row), in that order; empty cells are passed over a
  // word of the bitmap at a time.
  template <typename Visit>
  void ForEachOccupiedCell(Visit visit) const {
    for (size_t word = 0; word < mOccupied.size(); ++word) {
      for (mrl::Uint64 bits = mOccupied[word]; bits != 0; bits &= bits - 1) {
        const size_t index = word * 64 + static_cast<size_t>(std::countr_zero(bits));
        visit(index, mCells[index]);
      }
    }
  }
  // Files the body in (or takes it out of) every cell of the range that lies
  // inside the grid.
  void Register(const CellEntry& entry, const CellRange& range);
  void Unregister(const Body* body, const CellRange& range);
  // Empties every cell.
  void Clear();

  // A number no other state of any grid has had: taken when the grid is made
  // and again on every Register, Unregister and Clear. A reader that keeps a
  // copy of the cells knows the copy is current while the number is the same.
  mrl::Uint64 GetRevision() const { return mRevision; }

 private:
  bool IsInside(mrl::Uint32 column, mrl::Uint32 row) const { return column < mWidth && row < mHeight; }
  size_t IndexOf(mrl::Uint32 column, mrl::Uint32 row) const { return static_cast<size_t>(column) * mHeight + row; }
  template <typename Visit>
  void ForEachInsideCell(const CellRange& range, Visit visit);
  bool IsOccupied(size_t index) const { return (mOccupied[index / 64] >> (index % 64)) & 1u; }
  void MarkOccupied(size_t index, bool occupied);
  void TakeNewRevision();

  mrl::Uint32 mWidth;
  mrl::Uint32 mHeight;
  std::vector<GridCell> mCells;
  // One bit a cell, set while the cell holds a body.
  std::vector<mrl::Uint64> mOccupied;
  mrl::Uint64 mRevision = 0;
};

}  // namespace tvk
