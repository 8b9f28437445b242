#pragma once
#include <vector>

#include "mrl/Types.h"

namespace tvk {

class Body;
class CollisionGrid;
struct CellRange;

// A flat copy of the collision grid's cells, taken once a grid state and
// shared by every neighbour query of the steering constraints until the grid
// changes. The bodies of the cells of one column lie one after another, so
// the rows a query wants in a column are one contiguous run instead of a
// walk over cells. Each distinct body gets a number when the copy is taken,
// so a query tells a body it met already by one look at a table.
class NeighbourIndex {
 public:
  using List = std::vector<Body*>;

  // Whether the copy holds the grid as it stands now.
  bool IsCurrent(const CollisionGrid& grid) const;
  // Copies every cell of the grid, keeping each cell's order.
  void Rebuild(const CollisionGrid& grid);
  // Fills the list (emptied first) with the distinct bodies of the range's
  // cells in the grid's walking order (column by column, each column's rows
  // in turn, each cell's bodies in its order), each where it is first met:
  // the list CollisionHandler::GetNearbyBodies gives for the same range.
  // Cells beyond the copied grid are empty.
  void Collect(const CellRange& range, List& nearby);

 private:
  // The body's number, given in order of first appearance.
  mrl::Uint32 NumberOf(Body* body);
  // A number no body's mark holds yet.
  mrl::Uint32 NextQueryMark();

  const CollisionGrid* mGrid = nullptr;
  mrl::Uint64 mRevision = 0;
  mrl::Uint32 mWidth = 0;
  mrl::Uint32 mHeight = 0;
  // Where each cell's bodies begin in mBodies, cell by cell in the grid's
  // order, and one past the last.
  std::vector<mrl::Uint32> mCellStart;
  // Every cell's bodies, and each one's number.
  List mBodies;
  std::vector<mrl::Uint32> mNumbers;
  // Open addressing from a body to its number while the copy is taken: a
  // power-of-two table of bodies (null: free) and their numbers.
  std::vector<Body*> mSlotBodies;
  std::vector<mrl::Uint32> mSlotNumbers;
  mrl::Uint32 mDistinct = 0;
  // For each numbered body, the last query that listed it.
  std::vector<mrl::Uint32> mListedBy;
  mrl::Uint32 mQueryMark = 0;
  // A query's bodies before they are handed over; as long as mBodies.
  List mFound;
};

}  // namespace tvk
