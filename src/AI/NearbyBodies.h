#pragma once
#include <vector>

#include "mrl/Types.h"

namespace tvk {

class Body;

// The bodies that steering constraints weigh: those filed in the collision
// grid's cells round a body, widened by the whole cells a distance covers
// (rounded up), the body itself included. Never a scan of every body: the
// queries read a flat copy of the grid (NeighbourIndex) taken once for each
// state of the grid, and give what the collision handler's own neighbour
// query gives.
class NearbyBodies {
 public:
  using List = std::vector<Body*>;

  // The cells a distance reaches on the level grid: ceil(distance / square
  // size); 0 for a distance of 0 or less or without a level grid.
  static mrl::Uint32 CellsWithin(float distance);
  // Fills the list with the distinct bodies round the body (emptied first);
  // empty without a collision grid or for a body with no position.
  static void Collect(const Body& body, float distance, List& nearby);
};

}  // namespace tvk
