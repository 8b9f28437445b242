#pragma once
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

// The bodies filed in one cell, each once, in the order they were filed:
// iteration never depends on where the bodies lie in memory, so runs repeat.
class GridCell {
 public:
  void Insert(Body* body);
  void Erase(Body* body);
  bool Contains(const Body* body) const;
  const std::vector<Body*>& GetBodies() const { return mBodies; }

  // The cell every query outside the grid reads.
  static const GridCell& Empty();

 private:
  std::vector<Body*> mBodies;
};

// A uniform grid of cells over the level; cell (column c, row r) is
// cells[r × width + c].
class CollisionGrid {
 public:
  CollisionGrid(mrl::Uint32 width, mrl::Uint32 height);

  mrl::Uint32 GetWidth() const { return mWidth; }
  mrl::Uint32 GetHeight() const { return mHeight; }

  // The cell, or the shared empty cell outside the grid.
  const GridCell& GetCell(mrl::Uint32 column, mrl::Uint32 row) const;
  // Visits the cell of every column (outer) and row (inner) of the range;
  // cells outside the grid read as the shared empty cell.
  template <typename Visit>
  void ForEachCell(const CellRange& range, Visit visit) const {
    for (mrl::Uint32 column = range.firstColumn; column <= range.lastColumn; ++column) {
      for (mrl::Uint32 row = range.firstRow; row <= range.lastRow; ++row) visit(GetCell(column, row));
    }
  }
  // Files the body in (or takes it out of) every cell of the range that lies
  // inside the grid.
  void Register(Body* body, const CellRange& range);
  void Unregister(Body* body, const CellRange& range);
  // Empties every cell.
  void Clear();

 private:
  bool IsInside(mrl::Uint32 column, mrl::Uint32 row) const { return column < mWidth && row < mHeight; }
  size_t IndexOf(mrl::Uint32 column, mrl::Uint32 row) const { return static_cast<size_t>(row) * mWidth + column; }
  template <typename Visit>
  void ForEachInsideCell(const CellRange& range, Visit visit);

  mrl::Uint32 mWidth;
  mrl::Uint32 mHeight;
  std::vector<GridCell> mCells;
};

}  // namespace tvk
