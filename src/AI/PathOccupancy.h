#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "AI/PathRequest.h"
#include "Core/CellChangeLog.h"
#include "mrl/Types.h"

namespace tvk {

class LevelSystem;

// What path searches ask of the level grid's cells, kept in one flat array
// of a byte per cell: one bit per occupancy test in use (the cell is
// occupied under it) and one bit for a cell where nothing stands. Asking the
// grid means walking a cell's objects and their component tables; the
// answers change only when the grid notes a change, so Refresh reads again
// only the cells the grid's change log names since the last look, or every
// cell after a new level.
class PathOccupancy {
 public:
  // Tests answered side by side; a further one takes the place of the one
  // added longest ago.
  static constexpr size_t kTestSlots = 7;

  // Brings the answers up to date with the grid.
  void Refresh(const LevelSystem& grid);
  // The bit of the test in each cell's answers, reading every cell for it
  // when it is new; 0 for no test (nothing is occupied without one).
  mrl::Uint8 MaskOf(PathOccupancyTest test);
  bool IsOccupied(mrl::Uint32 cell, mrl::Uint8 mask) const { return (mCells[cell] & mask) != 0; }
  // Nothing stands in the cell: no test finds it occupied and it costs the
  // least.
  bool IsEmpty(mrl::Uint32 cell) const { return (mCells[cell] & kEmpty) != 0; }
  // Drops every answer and test (the grid is going).
  void Forget();

 private:
  static constexpr mrl::Uint8 kEmpty = 0x80;

  void ReadAll();
  void Read(mrl::Uint32 cell);
  void ReadTest(size_t slot);

  const LevelSystem* mGrid = nullptr;
  CellChangeLog::Position mSeen;
  std::vector<mrl::Uint8> mCells;
  std::array<PathOccupancyTest, kTestSlots> mTests{};
  size_t mNextSlot = 0;
};

}  // namespace tvk
