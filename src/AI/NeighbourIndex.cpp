#include "AI/NeighbourIndex.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "Physics/CollisionGrid.h"

namespace tvk {

namespace {

// Spreads a pointer's bits over the table's index (Fibonacci hashing).
size_t SlotOf(const Body* body, size_t mask) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(body));
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

bool NeighbourIndex::IsCurrent(const CollisionGrid& grid) const {
  return mGrid == &grid && mRevision == grid.GetRevision();
}

void NeighbourIndex::Rebuild(const CollisionGrid& grid) {
  mGrid = &grid;
  mRevision = grid.GetRevision();
  mWidth = grid.GetWidth();
  mHeight = grid.GetHeight();
  const size_t cells = static_cast<size_t>(mWidth) * mHeight;
  mCellStart.clear();
  mCellStart.reserve(cells + 1);
  mBodies.clear();
  grid.ForEachOccupiedCell([this](size_t index, const GridCell& cell) {
    // The empty cells before this one begin where it begins.
    mCellStart.resize(index + 1, static_cast<mrl::Uint32>(mBodies.size()));
    cell.ForEach([this](const CellEntry& entry) { mBodies.push_back(entry.body); });
  });
  mCellStart.resize(cells + 1, static_cast<mrl::Uint32>(mBodies.size()));
  mFound.resize(mBodies.size());

  // At most half full, so probes stay short.
  const size_t slots = std::bit_ceil(std::max<size_t>(16, mBodies.size() * 2));
  mSlotBodies.assign(slots, nullptr);
  mSlotNumbers.resize(slots);
  mDistinct = 0;
  mNumbers.clear();
  for (Body* body : mBodies) mNumbers.push_back(NumberOf(body));
  mListedBy.assign(mDistinct, 0);
  mQueryMark = 0;
}

mrl::Uint32 NeighbourIndex::NumberOf(Body* body) {
  const size_t mask = mSlotBodies.size() - 1;
  for (size_t slot = SlotOf(body, mask);; slot = (slot + 1) & mask) {
    if (mSlotBodies[slot] == body) return mSlotNumbers[slot];
    if (mSlotBodies[slot] == nullptr) {
      mSlotBodies[slot] = body;
      mSlotNumbers[slot] = mDistinct;
      return mDistinct++;
    }
  }
}

mrl::Uint32 NeighbourIndex::NextQueryMark() {
  if (++mQueryMark == 0) {
    // Wrapped round: forget every old mark.
    std::fill(mListedBy.begin(), mListedBy.end(), 0);
    mQueryMark = 1;
  }
  return mQueryMark;
}

void NeighbourIndex::Collect(const CellRange& range, List& nearby) {
  nearby.clear();
  if (mWidth == 0 || mHeight == 0 || range.firstRow >= mHeight) return;
  const mrl::Uint32 lastColumn = std::min(range.lastColumn, mWidth - 1);
  const mrl::Uint32 lastRow = std::min(range.lastRow, mHeight - 1);
  const mrl::Uint32 mark = NextQueryMark();
  Body* const* bodies = mBodies.data();
  const mrl::Uint32* numbers = mNumbers.data();
  mrl::Uint32* listedBy = mListedBy.data();
  // Every entry is written and only a body not met before moves the end on:
  // no branch on whether it was met, which no predictor guesses well. No
  // query holds more entries than the copy, which mFound is sized to.
  Body** found = mFound.data();
  size_t count = 0;
  for (mrl::Uint32 column = range.firstColumn; column <= lastColumn; ++column) {
    // The column's rows are one run of entries.
    const size_t columnStart = static_cast<size_t>(column) * mHeight;
    const mrl::Uint32 end = mCellStart[columnStart + lastRow + 1];
    for (mrl::Uint32 at = mCellStart[columnStart + range.firstRow]; at < end; ++at) {
      mrl::Uint32& listed = listedBy[numbers[at]];
      const bool fresh = listed != mark;
      listed = mark;
      found[count] = bodies[at];
      count += fresh;
    }
  }
  nearby.assign(found, found + count);
}

}  // namespace tvk
