// The grid's record of changed cells: a reader gets exactly the cells noted
// since its position, or is told to read everything again.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Core/CellChangeLog.h"

namespace tvk::test {
namespace {

using Cells = std::vector<mrl::Uint32>;

// Cells numbered first..last-1.
Cells CellRun(mrl::Uint32 first, mrl::Uint32 last) {
  Cells cells;
  for (mrl::Uint32 cell = first; cell < last; ++cell) cells.push_back(cell);
  return cells;
}

TEST(CellChangeLogTest, AReaderGetsTheCellsSinceItsPositionWhileTheLogReachesBack) {
  // A log of kFull changes is still complete. One more change pushes it past capacity.
  constexpr mrl::Uint32 kFull = CellChangeLog::kCapacity;
  struct Case {
    const char* label;
    mrl::Uint32 notes;  // cell i noted as the i-th change
    mrl::Uint64 reader;
    std::optional<Cells> expected;
  };
  // A reader at position r with n notes expects the cells r up to n−1. Past capacity only the
  // newer half is kept: with kFull + 1 notes, cells kFull / 2 up to kFull can still be read, and a
  // reader at 0 must read everything. A reader ahead of the log gets nullopt too.
  const Case cases[] = {
      {"from the start", 3, 0, Cells{0, 1, 2}},
      {"from the middle", 3, 1, Cells{1, 2}},
      {"up to date", 3, 3, Cells{}},
      {"ahead of the log", 3, 4, std::nullopt},
      {"a full log, from the start", kFull, 0, CellRun(0, kFull)},
      {"past full: the older half is gone", kFull + 1, 0, std::nullopt},
      {"past full, from the first kept", kFull + 1, kFull / 2, CellRun(kFull / 2, kFull + 1)},
      {"past full, one change behind", kFull + 1, kFull, Cells{kFull}},
  };
  for (const Case& c : cases) {
    CellChangeLog log;
    // The start position is taken before any note, so its grid number matches. Only the count is
    // replaced by each case's reader.
    const CellChangeLog::Position start = log.GetPosition();
    for (mrl::Uint32 cell = 0; cell < c.notes; ++cell) log.Note(cell);
    EXPECT_EQ(log.GetPosition().count, c.notes) << c.label;
    const auto since = log.Since({start.grid, c.reader});
    ASSERT_EQ(since.has_value(), c.expected.has_value()) << c.label;
    if (since) {
      EXPECT_EQ(Cells(since->begin(), since->end()), *c.expected) << c.label;
    }
  }
}

// A position from one log's grid gives no cells from another log, and NoteAll invalidates every
// earlier position of the same log.
TEST(CellChangeLogTest, AGridMadeAnewOrAnotherGridSendsReadersToReadEverything) {
  CellChangeLog log;
  CellChangeLog other;
  const CellChangeLog::Position seen = log.GetPosition();
  EXPECT_NE(other.GetPosition(), seen) << "each grid numbered apart";
  EXPECT_FALSE(other.Since(seen).has_value());
  log.Note(5);
  log.NoteAll();
  EXPECT_FALSE(log.Since(seen).has_value());
  // A position taken after NoteAll is valid again, so readers can resume from it.
  EXPECT_TRUE(log.Since(log.GetPosition()).has_value());
}

}  // namespace
}  // namespace tvk::test
