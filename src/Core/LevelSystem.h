#pragma once
#include <unordered_set>
#include <vector>

#include "Core/CellChangeLog.h"
#include "Core/LevelGridNode.h"
#include "mrl/Types.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

class LevelGridObject;

// The level grid: square cells laid over the ground plane (x and z), centred
// on the world origin, each holding the grid objects that stand in it, and
// one path node per cell. The level manager sizes it for each level and
// re-files the moving grid objects once a frame.
class LevelSystem {
 public:
  using Cell = std::unordered_set<LevelGridObject*>;
  using ObjectSet = std::unordered_set<LevelGridObject*>;
  // Whether an object occupies its cell for a path search.
  using OccupancyTest = bool (*)(mrl::Object*);

  // The most cells a grid may have, in any shape (1024 x 1024, 4 x 262144):
  // the grid keeps about 80 bytes a cell (its cell set and its path node),
  // and the path search, path occupancy and collision grids more a cell
  // besides, so a grid at the limit already takes over 100 MB.
  static constexpr mrl::Uint64 sMaxCells = mrl::Uint64{1} << 20;
  // The square sizes a grid may have: 1/2048 to 1024 world units. With at
  // most sMaxCells cells no side has more than 2^20 cells, so a side of the
  // world is at most 2^30 units, the origin at most 2^29 and width x height
  // x square size at most 2^30: every size, origin and cell centre the grid
  // derives is finite and within int range, and a position inside the grid
  // divided by the square size is a cell index below 2^20.
  static constexpr float sMinSquareSize = 0.00048828125f;
  static constexpr float sMaxSquareSize = 1024.0f;

  LevelSystem();

  // Whether a grid of that size may be made: neither side 0 and at most
  // sMaxCells cells.
  static bool IsSizeAllowed(mrl::Uint32 width, mrl::Uint32 height);
  // From sMinSquareSize to sMaxSquareSize; NaN is not.
  static bool IsSquareSizeAllowed(float squareSize);
  // Replaces the cells and path nodes for the new size and files every
  // registered grid object again. A size or square size that is not allowed
  // changes nothing (false).
  bool Create(mrl::Uint32 width, mrl::Uint32 height, float squareSize);
  // The column (or row) of a grid-space coordinate (a world x or z plus the
  // origin): the coordinate over the square size, truncated toward zero and
  // clamped to 0 to last. Any float gives an index: below 0 and NaN give 0,
  // beyond the grid and infinity give last; a square size that is not
  // positive gives 0.
  static mrl::Uint32 ClampedCellIndex(float gridCoordinate, float squareSize, mrl::Uint32 last);

  void AddGridObject(LevelGridObject* object);
  void RemoveGridObject(LevelGridObject* object);
  // Re-files every grid object whose GridUpdate flag was set when it joined.
  void Update();
  // Something that decides what the filed object blocks or costs changed (a
  // door opened, a wall tag added or removed): its cell is noted as changed.
  void NoteObjectChanged(LevelGridObject& object);
  // Every change of what stands in a cell or what it blocks, for the readers
  // that keep per-cell answers (the path manager).
  const CellChangeLog& GetChanges() const { return mChanges; }

  // The cell, or a shared empty cell outside the grid.
  const Cell& GetCell(mrl::Uint32 column, mrl::Uint32 row) const;
  // The cell at the position without a range test of its own: positions up
  // to a square before the grid's near edges count as the first column/row.
  const Cell& GetCellAt(const mrl::Vector3<float>& position) const;
  bool GetGridXY(const mrl::Vector3<float>& position, mrl::Uint32& column, mrl::Uint32& row) const;
  bool GetGridXY(const mrl::Vector3<float>& position, mrl::Vector2<int>& cell) const;
  bool IsWithinLevel(const mrl::Vector3<float>& position) const;
  // Moves x and z to the centre of the nearest cell; a position whose x or
  // z is not finite is refused (false) and left as it is.
  bool SnapToCellCenter(mrl::Vector3<float>& position) const;

  // Every grid object in the rectangle of cells between the corners (in any
  // order, clamped into the grid), both ends included. A corner whose x or
  // z is not finite names no cell: nothing is found.
  ObjectSet GetObjectsInArea(const mrl::Vector3<float>& corner, const mrl::Vector3<float>& otherCorner) const;
  bool IsCellOccupied(mrl::Uint32 column, mrl::Uint32 row, OccupancyTest test) const;
  // A wall, or a closed door, stands in the cell at the position.
  bool IsPositionBlocked(const mrl::Vector3<float>& position) const;
  // The open neighbours: left, right, the row before with its diagonals,
  // the row after with its diagonals; a diagonal only when both cells beside
  // it are open. Without a test every cell is open.
  std::vector<LevelGridNode*> GetOpenNeighbors(mrl::Uint32 column, mrl::Uint32 row, OccupancyTest test);
  // The centre of the nearest unblocked neighbour of the position's cell.
  bool GetClosestOpenNeighborPos(const mrl::Vector3<float>& position, mrl::Vector3<float>& result) const;

  mrl::Uint32 GetWidth() const { return mWidth; }
  mrl::Uint32 GetHeight() const { return mHeight; }
  float GetSquareSize() const { return mSquareSize; }
  float GetOriginX() const { return mOriginX; }
  float GetOriginZ() const { return mOriginZ; }
  const ObjectSet& GetGridObjects() const { return mGridObjects; }
  size_t GetMovingCount() const { return mMovingObjects.size(); }
  const LevelGridNode* GetNode(mrl::Uint32 column, mrl::Uint32 row) const;

 private:
  // The cell holding the position, or null outside the grid.
  Cell* FindCell(const mrl::Vector3<float>& position);
  bool IsInGrid(long long column, long long row) const;
  size_t IndexOf(mrl::Uint32 column, mrl::Uint32 row) const { return static_cast<size_t>(row) * mWidth + column; }
  void Enter(LevelGridObject* object);
  void Leave(LevelGridObject* object, const mrl::Vector3<float>& position);
  void NoteCell(const Cell& cell);
  void BuildNodes();
  bool IsOpen(long long column, long long row, OccupancyTest test) const;
  static const Cell& EmptyCell();
  static bool IsBlocking(mrl::Object* object);

  ObjectSet mGridObjects;
  std::vector<LevelGridObject*> mMovingObjects;
  mrl::Uint32 mWidth = 32;
  mrl::Uint32 mHeight = 32;
  std::vector<Cell> mCells;
  std::vector<LevelGridNode> mNodes;
  CellChangeLog mChanges;
  float mSquareSize = 1.0f;
  float mHalfSquare = 0.5f;
  float mWorldSizeX = 32.0f;
  float mWorldSizeZ = 32.0f;
  float mOriginX = 16.0f;
  float mOriginZ = 16.0f;
};

}  // namespace tvk
