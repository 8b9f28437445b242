#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "mrl/Types.h"

namespace tvk {

// The level grid's record of which cells changed in what a path search asks
// of them (what stands there, what it blocks), so a reader that keeps per-cell
// answers reads again only those cells. A reader remembers the position it
// has seen up to and asks for the cells noted after it. The record keeps at
// least the last half of its capacity; a reader that fell further behind, or
// one that saw an earlier grid (a new level, another grid), must read every
// cell again.
class CellChangeLog {
 public:
  // Where a reader stands: the grid it read and how many changes it has seen.
  struct Position {
    mrl::Uint64 grid = 0;
    mrl::Uint64 count = 0;
    bool operator==(const Position&) const = default;
  };

  static constexpr size_t kCapacity = 4096;

  CellChangeLog() { NoteAll(); }

  // The cell with this index may answer differently now.
  void Note(mrl::Uint32 cell);
  // Every cell may answer differently (the grid was made anew).
  void NoteAll();

  Position GetPosition() const { return {mGrid, mCount}; }
  // The cells noted since the reader's position, repeats included; nothing
  // when the record no longer reaches back that far (read every cell).
  std::optional<std::span<const mrl::Uint32>> Since(const Position& seen) const;

 private:
  // Each grid a number of its own, so a reader never mistakes one grid's
  // record for another's.
  mrl::Uint64 mGrid = 0;
  // Changes noted since the grid was made.
  mrl::Uint64 mCount = 0;
  // The change count when mCells[0] was noted.
  mrl::Uint64 mFirst = 0;
  std::vector<mrl::Uint32> mCells;
};

}  // namespace tvk
