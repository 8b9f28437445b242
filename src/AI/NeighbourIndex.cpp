#include "AI/NeighbourIndex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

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
  mCellStart.clear();
  mCellStart.reserve(static_cast<size_t>(mWidth) * mHeight + 1);
  mBodies.clear();
  for (mrl::Uint32 column = 0; column < mWidth; ++column) {
    for (mrl::Uint32 row = 0; row < mHeight; ++row) {
      mCellStart.push_back(static_cast<mrl::Uint32>(mBodies.size()));
      grid.GetCell(column, row).ForEach([this](const CellEntry& entry) { mBodies.push_back(entry.body); });
    }
  }
  mCellStart.push_back(static_cast<mrl::Uint32>(mBodies.size()));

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
  // Each column's rows are one run of entries.
  const auto runOf = [this, &range, lastRow](mrl::Uint32 column) {
    const size_t columnStart = static_cast<size_t>(column) * mHeight;
    return std::pair{mCellStart[columnStart + range.firstRow], mCellStart[columnStart + lastRow + 1]};
  };
  size_t entries = 0;
  for (mrl::Uint32 column = range.firstColumn; column <= lastColumn; ++column) {
    const auto [first, end] = runOf(column);
    entries += end > first ? end - first : 0;
  }
  if (entries == 0) return;

  // Every entry is written and only a body not met before moves the end on:
  // no branch on whether it was met, which no predictor guesses well.
  const mrl::Uint32 mark = NextQueryMark();
  nearby.resize(entries);
  Body** out = nearby.data();
  Body* const* bodies = mBodies.data();
  const mrl::Uint32* numbers = mNumbers.data();
  mrl::Uint32* listedBy = mListedBy.data();
  size_t count = 0;
  for (mrl::Uint32 column = range.firstColumn; column <= lastColumn; ++column) {
    const auto [first, end] = runOf(column);
    for (mrl::Uint32 at = first; at < end; ++at) {
      mrl::Uint32& listed = listedBy[numbers[at]];
      const bool fresh = listed != mark;
      listed = mark;
      out[count] = bodies[at];
      count += fresh;
    }
  }
  nearby.resize(count);
}

}  // namespace tvk
