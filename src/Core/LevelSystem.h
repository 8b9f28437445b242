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

  LevelSystem();

  // Whether a grid of that size may be made: neither side 0 and at most
  // sMaxCells cells.
  static bool IsSizeAllowed(mrl::Uint32 width, mrl::Uint32 height);
  // Replaces the cells and path nodes for the new size and files every
  // registered grid object again. A size that is not allowed changes
  // nothing (false).
  bool Create(mrl::Uint32 width, mrl::Uint32 height, float squareSize);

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
