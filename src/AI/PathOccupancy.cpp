/*
 * Keeps each cell's answer byte in step with the level grid. Refresh either rereads only the cells
 * the change log names since the last seen position or, for a new grid or size, rebuilds every
 * byte. MaskOf gives each occupancy test one of seven bit slots and fills that bit across the
 * grid. Read rebuilds one cell's whole byte from every test in use. Forget clears all of this, so
 * the next Refresh rebuilds from scratch.
 */
#include "AI/PathOccupancy.h"


#include "Core/LevelSystem.h"

namespace tvk {

void PathOccupancy::Refresh(const LevelSystem& grid) {
  const CellChangeLog& changes = grid.GetChanges();
  const size_t cellCount = static_cast<size_t>(grid.GetWidth()) * grid.GetHeight();
  // The partial reread only holds for the same grid at the same size.
  if (&grid == mGrid && mCells.size() == cellCount) {
    if (changes.GetPosition() == mSeen) return;
    // When Since gives nothing, the log cannot cover the gap, and control falls through to the
    // full rebuild.
    if (const auto changed = changes.Since(mSeen)) {
      for (const mrl::Uint32 cell : *changed) Read(cell);
      mSeen = changes.GetPosition();
      return;
    }
  }
  mGrid = &grid;
  mCells.assign(cellCount, 0);
  ReadAll();
  mSeen = changes.GetPosition();
}

mrl::Uint8 PathOccupancy::MaskOf(PathOccupancyTest test) {
  if (!test) return 0;
  for (size_t slot = 0; slot < kTestSlots; ++slot)
    if (mTests[slot] == test) return static_cast<mrl::Uint8>(1u << slot);
  // Slots are reused in turn. The eighth new test takes slot 0 again, and ReadTest rewrites that
  // bit in every cell.
  const size_t slot = mNextSlot;
  mNextSlot = (mNextSlot + 1) % kTestSlots;
  mTests[slot] = test;
  ReadTest(slot);
  return static_cast<mrl::Uint8>(1u << slot);
}

void PathOccupancy::Forget() {
  mGrid = nullptr;
  mSeen = {};
  mCells.clear();
  mTests.fill(nullptr);
  mNextSlot = 0;
}

void PathOccupancy::ReadAll() {
  for (mrl::Uint32 cell = 0; cell < mCells.size(); ++cell) Read(cell);
}

void PathOccupancy::Read(mrl::Uint32 cell) {
  if (!mGrid || cell >= mCells.size()) return;
  const mrl::Uint32 column = cell % mGrid->GetWidth();
  const mrl::Uint32 row = cell / mGrid->GetWidth();
  // An empty cell keeps only the kEmpty bit, so IsOccupied is false for it under any mask.
  if (mGrid->GetCell(column, row).empty()) {
    mCells[cell] = kEmpty;
    return;
  }
  mrl::Uint8 answers = 0;
  for (size_t slot = 0; slot < kTestSlots; ++slot)
    if (mTests[slot] && mGrid->IsCellOccupied(column, row, mTests[slot])) answers |= static_cast<mrl::Uint8>(1u << slot);
  mCells[cell] = answers;
}

void PathOccupancy::ReadTest(size_t slot) {
  if (!mGrid) return;
  const mrl::Uint8 bit = static_cast<mrl::Uint8>(1u << slot);
  const mrl::Uint32 width = mGrid->GetWidth();
  for (mrl::Uint32 cell = 0; cell < mCells.size(); ++cell) {
    // Empty cells carry no test bits, so they are skipped here as well.
    if (mCells[cell] & kEmpty) continue;
    const bool occupied = mGrid->IsCellOccupied(cell % width, cell / width, mTests[slot]);
    mCells[cell] = static_cast<mrl::Uint8>(occupied ? mCells[cell] | bit : mCells[cell] & ~bit);
  }
}

}  // namespace tvk
