#include "Core/CellChangeLog.h"

#include <atomic>

namespace tvk {

namespace {
std::atomic<mrl::Uint64> sLastGrid{0};
}  // namespace

void CellChangeLog::Note(mrl::Uint32 cell) {
  if (mCells.size() == kCapacity) {
    // The older half goes; readers that far behind read every cell again.
    mCells.erase(mCells.begin(), mCells.begin() + kCapacity / 2);
    mFirst += kCapacity / 2;
  }
  mCells.push_back(cell);
  ++mCount;
}

void CellChangeLog::NoteAll() {
  mGrid = ++sLastGrid;
  mCount = 0;
  mFirst = 0;
  mCells.clear();
}

std::optional<std::span<const mrl::Uint32>> CellChangeLog::Since(const Position& seen) const {
  if (seen.grid != mGrid || seen.count < mFirst || seen.count > mCount) return std::nullopt;
  return std::span<const mrl::Uint32>(mCells).subspan(static_cast<size_t>(seen.count - mFirst));
}

}  // namespace tvk
