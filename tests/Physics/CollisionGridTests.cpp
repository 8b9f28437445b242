/*
 * Tests how bodies are filed by their footprint on the x–z plane into the cells of a collision
 * grid, and how the broad phase, the nearby-body query, removal and a rebuild use those cells. In
 * the default grid of 32 × 32 unit squares, adding 16 to world x and z gives the column and row,
 * so x = 0.5 is column 16 and x = -15.5 is column 0. A CellRange holds first column, first row,
 * last column and last row, with both ends inclusive. A low end clamps to 0, while a high end may
 * sit one past the last cell, where nothing is filed. Cells are stored column by column at index
 * column × height + row. Many tests build a PhysicsWorld, call BuildGrid, Step it and read the
 * handler's queries, pairs and contacts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "PhysicsTestSupport.h"

namespace tvk::test {
namespace {

// The columns, over every row, that hold the body.
std::set<mrl::Uint32> ColumnsHolding(const CollisionGrid& grid, const Body* body) {
  std::set<mrl::Uint32> columns;
  for (mrl::Uint32 column = 0; column < grid.GetWidth(); ++column) {
    for (mrl::Uint32 row = 0; row < grid.GetHeight(); ++row) {
      if (grid.GetCell(column, row).Contains(body)) columns.insert(column);
    }
  }
  return columns;
}

size_t CellsHolding(const CollisionGrid& grid, const Body* body) {
  size_t count = 0;
  for (mrl::Uint32 column = 0; column < grid.GetWidth(); ++column) {
    // Contains gives a bool, which adds 0 or 1 to the count.
    for (mrl::Uint32 row = 0; row < grid.GetHeight(); ++row) count += grid.GetCell(column, row).Contains(body);
  }
  return count;
}

// The body sits on the x axis at z = 0. A radius of 0 makes it a point; columns is the expected
// set.
struct FilingCase {
  const char* name;
  float x;
  float radius;
  std::set<mrl::Uint32> columns;
};

class GridFilingTest : public ::testing::TestWithParam<FilingCase> {};

TEST_P(GridFilingTest, BodyLandsInTheColumnsItsFootprintCovers) {
  const FilingCase& c = GetParam();
  PhysicsWorld world;
  Body& body = c.radius > 0.0f ? world.AddSphere({c.x, 0.0f, 0.0f}, c.radius) : world.AddPoint({c.x, 0.0f, 0.0f});
  world.Handler().BuildGrid();
  EXPECT_EQ(ColumnsHolding(*world.Handler().GetGrid(), &body), c.columns);
}

// AcrossTwoColumns covers -0.5 to 0.5, so columns 15 and 16. NearHighEdge reaches 16.4, so column
// 31 plus one past, and only 31 is filed. BeyondLowEdge clamps into column 0. BeyondHighEdge lies
// wholly past the grid, so nothing is filed.
INSTANTIATE_TEST_SUITE_P(Cases, GridFilingTest,
                         ::testing::Values(FilingCase{"NearHighEdge", 15.9f, 0.5f, {31}},
                                           FilingCase{"BeyondHighEdge", 100.0f, 0.5f, {}},
                                           FilingCase{"BeyondLowEdge", -100.0f, 0.5f, {0}},
                                           FilingCase{"PointInOneCell", 0.5f, 0.0f, {16}},
                                           FilingCase{"AcrossTwoColumns", 0.0f, 0.5f, {15, 16}}),
                         [](const ::testing::TestParamInfo<FilingCase>& info) { return info.param.name; });

// A footprint's cells stay within the grid (its last ones at most one past)
// for any float: NaN and infinite centres or extents, and a geometry whose
// sizes overflowed (a square of 3e38 makes a side of 32 squares infinite).
TEST(CellRangeTest, AnyFloatGivesCellsWithinTheGrid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  GridGeometry overflowed;
  overflowed.squareSize = 3.0e38f;
  // 3e38 × 32 ≈ 9.6e39 is above the float maximum of about 3.4e38, so the world size and the
  // origin are infinite.
  overflowed.worldSizeX = overflowed.worldSizeZ = overflowed.squareSize * 32.0f;
  overflowed.originX = overflowed.originZ = overflowed.worldSizeX * 0.5f;
  ASSERT_TRUE(std::isinf(overflowed.originX));
  GridGeometry tiny;
  // With squares of 1e-30, even moderate coordinates come to huge cell numbers.
  tiny.squareSize = 1.0e-30f;
  for (const GridGeometry& geometry : {GridGeometry(), overflowed, tiny}) {
    SCOPED_TRACE(geometry.squareSize);
    for (const float centre : {0.0f, nan, inf, -inf, max, -max}) {
      for (const float half : {0.5f, nan, inf, max}) {
        SCOPED_TRACE(std::to_string(centre) + " +- " + std::to_string(half));
        // The centre is used for x and its negation for z, so each combination also meets the
        // opposite sign on the other axis.
        const CellRange range = CellRange::Around(geometry, centre, -centre, half, half);
        EXPECT_LE(range.lastColumn, geometry.width);
        EXPECT_LE(range.lastRow, geometry.height);
        EXPECT_LE(range.firstColumn, geometry.width);
        EXPECT_LE(range.firstRow, geometry.height);
      }
    }
  }
  // Sound values are unchanged: a unit body at the centre of the default grid.
  EXPECT_EQ(CellRange::Around(GridGeometry(), 0.0f, 0.0f, 0.5f, 0.5f), (CellRange{15, 15, 16, 16}));
  // x = 1e30 puts both column ends one past the grid at 32, while z = -1e30 clamps both row ends
  // to 0.
  EXPECT_EQ(CellRange::Around(GridGeometry(), 1e30f, -1e30f, 0.5f, 0.5f), (CellRange{32, 0, 32, 0}));
}

// The bodies of a cell in visiting order.
std::vector<const Body*> Visited(const GridCell& cell) {
  std::vector<const Body*> bodies;
  cell.ForEach([&bodies](const CellEntry& entry) { bodies.push_back(entry.body); });
  return bodies;
}

TEST(GridCellTest, KeepsFilingOrderAcrossItsOwnAndExtraEntries) {
  Body bodies[5];
  GridCell cell;
  for (Body& body : bodies) cell.Insert(CellEntry::Of(&body));
  cell.Insert(CellEntry::Of(&bodies[3]));  // already there: updated in place
  EXPECT_EQ(Visited(cell), (std::vector<const Body*>{&bodies[0], &bodies[1], &bodies[2], &bodies[3], &bodies[4]}));
  // Erase moves the last entry into the freed slot. From 0,1,2,3,4, erasing 0 gives 4,1,2,3;
  // erasing 2 then gives 4,1,3.
  cell.Erase(&bodies[0]);  // the last one takes its place
  cell.Erase(&bodies[2]);
  EXPECT_EQ(Visited(cell), (std::vector<const Body*>{&bodies[4], &bodies[1], &bodies[3]}));
  EXPECT_FALSE(cell.Contains(&bodies[0]));
  EXPECT_TRUE(cell.Contains(&bodies[3]));
  cell.Erase(&bodies[0]);  // absent: nothing changes
  EXPECT_EQ(cell.Size(), 3u);

  bodies[1].mCollision = false;  // filed without collision: empty masks
  // Inserting a body already in the cell replaces its entry. The masks CellEntry::Of takes from a
  // body with collision off are what ForEach then shows.
  cell.Insert(CellEntry::Of(&bodies[1]));
  cell.ForEach([&bodies](const CellEntry& entry) {
    if (entry.body == &bodies[1]) {
      EXPECT_EQ(entry.collideBits | entry.canCollideBits, 0u);
    }
  });
}

TEST(GridTest, PointIsFiledInOneCell) {
  PhysicsWorld world;
  // (0.5, 0.5) maps to column 16, row 16, and a point fills only that one cell.
  Body& point = world.AddPoint({0.5f, 0.0f, 0.5f});
  world.Handler().BuildGrid();
  EXPECT_EQ(CellsHolding(*world.Handler().GetGrid(), &point), 1u);
  EXPECT_TRUE(world.Handler().GetGrid()->GetCell(16, 16).Contains(&point));
}

TEST(GridTest, NearbyBodiesWidenedByTwoCoverTheCellsAround) {
  PhysicsWorld world;
  // One marker in every cell of columns 0 to 5 and rows 0 to 4.
  std::vector<std::pair<Body*, std::pair<mrl::Uint32, mrl::Uint32>>> markers;
  for (mrl::Uint32 column = 0; column < 6; ++column) {
    for (mrl::Uint32 row = 0; row < 5; ++row) {
      Body& marker = world.AddPoint({column + 0.5f - 16.0f, 0.0f, row + 0.5f - 16.0f});
      markers.push_back({&marker, {column, row}});
    }
  }
  // A radius of 0.3 keeps the footprint inside column 1, row 0. Widening by 2 gives columns -1 to
  // 3 and rows -2 to 2, which clamp to 0–3 and 0–2. That explains the expected markers, together
  // with the centre body itself.
  Body& centre = world.AddSphere({1.5f - 16.0f, 0.0f, 0.5f - 16.0f}, 0.3f);  // column 1, row 0
  world.Handler().BuildGrid();

  CollisionHandler::BodySet nearby;
  ASSERT_TRUE(world.Handler().GetNearbyBodies(&centre, nearby, 2));
  std::set<Body*> expected{&centre};
  for (const auto& [marker, cell] : markers) {
    if (cell.first <= 3 && cell.second <= 2) expected.insert(marker);
  }
  EXPECT_EQ(std::set<Body*>(nearby.begin(), nearby.end()), expected);
  // The set comparison hides duplicates, so the equal sizes show that the query listed each body
  // once.
  EXPECT_EQ(nearby.size(), expected.size());  // each body once

  Body unplaced;
  // A body that is not in the grid, a null body and a freed grid each make the query return false.
  EXPECT_FALSE(world.Handler().GetNearbyBodies(&unplaced, nearby, 1));
  EXPECT_FALSE(world.Handler().GetNearbyBodies(nullptr, nearby, 1));
  world.Handler().FreeGrid();
  EXPECT_FALSE(world.Handler().GetNearbyBodies(&centre, nearby, 1));
}

TEST(GridTest, NearbyBodiesWithAHugeWidenStayInTheGrid) {
  PhysicsWorld world;
  Body& body = world.AddSphere({}, 0.5f);
  Body& far = world.AddPoint({15.5f, 0.0f, 15.5f});
  world.Handler().BuildGrid();
  CollisionHandler::BodySet nearby;
  // Widening by 2^32 − 1 cells must still cover just the grid, so the body in the far corner cell
  // (31, 31) is found and the result holds only the two bodies.
  ASSERT_TRUE(world.Handler().GetNearbyBodies(&body, nearby, 0xFFFFFFFFu));
  EXPECT_EQ(nearby.size(), 2u);
  EXPECT_NE(std::find(nearby.begin(), nearby.end(), &far), nearby.end());
}

// Over more than one word of the occupancy bitmap, after filings and
// removals: exactly the cells that hold a body, in storage order.
TEST(GridTest, ForEachOccupiedCellVisitsTheCellsHoldingBodiesInStorageOrder) {
  Body bodies[4];
  // A 9 × 13 grid, so index = column × 13 + row. The range {4, 10, 5, 12} spans indices 62 to 77,
  // and the last cell is 8 × 13 + 12 = 116.
  CollisionGrid grid(9, 13);
  grid.Register(CellEntry::Of(&bodies[0]), {0, 0, 0, 0});
  grid.Register(CellEntry::Of(&bodies[1]), {4, 10, 5, 12});  // across the bitmap's first word boundary
  grid.Register(CellEntry::Of(&bodies[2]), {8, 12, 8, 12});  // the last cell
  grid.Register(CellEntry::Of(&bodies[3]), {2, 3, 6, 3});
  grid.Unregister(&bodies[3], {3, 3, 4, 3});
  grid.Unregister(&bodies[0], {0, 0, 0, 0});

  std::vector<size_t> expected;
  for (mrl::Uint32 column = 0; column < grid.GetWidth(); ++column) {
    for (mrl::Uint32 row = 0; row < grid.GetHeight(); ++row) {
      if (grid.GetCell(column, row).Size() != 0) expected.push_back(static_cast<size_t>(column) * grid.GetHeight() + row);
    }
  }
  std::vector<size_t> visited;
  grid.ForEachOccupiedCell([&](size_t index, const GridCell& cell) {
    // The index handed to the callback maps back to the very cell object stored there.
    EXPECT_EQ(&cell, &grid.GetCell(static_cast<mrl::Uint32>(index / grid.GetHeight()),
                                   static_cast<mrl::Uint32>(index % grid.GetHeight())));
    visited.push_back(index);
  });
  EXPECT_EQ(visited, expected);
  // 2 columns × 3 rows = 6 cells, plus the last cell, plus columns 2, 5 and 6 of row 3 left after
  // columns 3 and 4 are unregistered. Cell 0 is empty again once bodies[0] is unregistered.
  EXPECT_EQ(visited.size(), 6u + 1u + 3u);
}

// Readers that keep a copy of the cells go by the revision: every change
// renews it, reads leave it, and no two grids ever share one.
TEST(GridTest, EveryChangeAndNoReadRenewsTheRevision) {
  Body body;
  CollisionGrid grid(4, 4);
  CollisionGrid other(4, 4);
  // Two fresh grids already differ, so a revision can never be mistaken for another grid's.
  EXPECT_NE(grid.GetRevision(), other.GetRevision());
  struct Step {
    const char* name;
    bool changes;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"register", true, [&] { grid.Register(CellEntry::Of(&body), {0, 0, 1, 1}); }},
      {"register again in place", true, [&] { grid.Register(CellEntry::Of(&body), {0, 0, 1, 1}); }},
      {"read a cell", false, [&] { (void)grid.GetCell(0, 0).Contains(&body); }},
      {"walk the cells", false, [&] { grid.ForEachCell({0, 0, 3, 3}, [](const GridCell&) {}); }},
      {"unregister", true, [&] { grid.Unregister(&body, {0, 0, 1, 1}); }},
      {"clear", true, [&] { grid.Clear(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const mrl::Uint64 before = grid.GetRevision();
    step.run();
    // Registering the same body over the same cells again still counts as a change, while reading
    // a cell or walking the cells does not.
    EXPECT_EQ(grid.GetRevision() != before, step.changes);
    EXPECT_NE(grid.GetRevision(), other.GetRevision());
  }
}

using PairSet = std::set<std::pair<const Body*, const Body*>>;

// std::minmax orders each pair by address, so a pair found from either side gives the same
// element.
PairSet UnorderedPairs(const std::vector<BodyPair>& pairs) {
  PairSet set;
  for (const BodyPair& pair : pairs) set.insert(std::minmax<const Body*>(pair.querying, pair.found));
  return set;
}

TEST(BroadPhaseTest, FindsEveryFootprintOverlapThatBruteForceFinds) {
  PhysicsWorld world;
  // The fixed seed makes the same 3000 bodies on every run.
  std::mt19937 random(12345);
  // Footprints inside the level: beyond its high edges nothing is filed.
  std::uniform_real_distribution<float> coordinate(-15.2f, 15.2f);
  std::uniform_real_distribution<float> radius(0.0f, 0.8f);
  for (int i = 0; i < 3000; ++i) world.AddSphere({coordinate(random), 0.0f, coordinate(random)}, radius(random));
  world.Handler().BuildGrid();
  // Marking every body as moved makes UpdateGrid file them all and BroadPhase query them all.
  world.Moved() = world.All();
  world.Handler().UpdateGrid();
  world.Handler().BroadPhase();
  const PairSet found = UnorderedPairs(world.Handler().GetPairs());

  size_t overlaps = 0;
  const std::vector<Body*>& all = world.All();
  for (size_t i = 0; i < all.size(); ++i) {
    for (size_t j = i + 1; j < all.size(); ++j) {
      const float dx = all[i]->mPosition->x - all[j]->mPosition->x;
      const float dz = all[i]->mPosition->z - all[j]->mPosition->z;
      const float reach = all[i]->mBoundingRadius + all[j]->mBoundingRadius;
      // Brute force uses circles of the bounding radii on x–z. Only missed overlaps fail; the
      // broad phase may report extra pairs.
      if (dx * dx + dz * dz > reach * reach) continue;
      ++overlaps;
      EXPECT_TRUE(found.count(std::minmax<const Body*>(all[i], all[j]))) << "bodies " << i << " and " << j;
    }
  }
  // At least 100 overlaps ensure that the comparison actually checks pairs.
  EXPECT_GT(overlaps, 100u);
}

TEST(BroadPhaseTest, RestingBodiesNeverPair) {
  PhysicsWorld world;
  // Both bodies have mass 0, so they are static and overlap.
  world.AddSphere({}, 1.0f, 0.0f);
  world.AddSphere({0.5f, 0.0f, 0.0f}, 1.0f, 0.0f);
  world.Handler().BuildGrid();
  world.Step();  // both report their first filing and meet
  world.Step();
  // On the second step neither body reports a change, so nothing is queried and no pair forms.
  EXPECT_TRUE(world.Moved().empty());
  EXPECT_TRUE(world.Handler().GetPairs().empty());
}

TEST(BroadPhaseTest, MovingBodyWithoutCollisionIsFiledButNeverPaired) {
  PhysicsWorld world;
  Body& ghost = world.AddSphere({}, 0.5f);
  Body& other = world.AddSphere({0.5f, 0.0f, 0.0f}, 0.5f);
  ghost.mCollision = false;
  world.Handler().BuildGrid();
  world.Step();
  *ghost.mPosition = {5.0f, 0.0f, 5.0f};
  *other.mPosition = {5.2f, 0.0f, 5.0f};
  world.Step();
  // x = z = 5 maps to cell (21, 21). The ghost is filed there even with collision off.
  EXPECT_TRUE(world.Handler().GetGrid()->GetCell(21, 21).Contains(&ghost));
  ASSERT_EQ(world.Handler().GetQueries().size(), 1u);
  // Only other queries; the ghost's empty masks keep it from pairing.
  EXPECT_EQ(world.Handler().GetQueries()[0].body, &other);
  EXPECT_TRUE(world.Handler().GetPairs().empty());
}

TEST(BroadPhaseTest, BothMasksMustMeet) {
  constexpr CollisionBits wall = 1u << 9;
  constexpr CollisionBits player = 1u << 6;
  PhysicsWorld world;
  Body& mover = world.AddSphere({}, 0.5f);
  Body& wallBody = world.AddSphere({0.5f, 0.0f, 0.0f}, 0.5f, 0.0f);
  mover.mCollideBits = player;
  mover.mCanCollideBits = wall;
  wallBody.mCollideBits = wall;
  wallBody.mCanCollideBits = wall;  // none of the mover's categories
  world.Handler().BuildGrid();
  world.Step();
  // The wall's canCollide mask lacks the player category, so no pair forms even though the
  // footprints overlap. Both masks have to accept the other body.
  EXPECT_TRUE(world.Handler().GetPairs().empty());
  // Now both masks meet. The mover is nudged so that it moves and queries again in the next step.
  wallBody.mCanCollideBits = player;
  *mover.mPosition = {0.1f, 0.0f, 0.0f};
  world.Step();
  EXPECT_FALSE(world.Handler().GetPairs().empty());
}

TEST(BroadPhaseTest, QueriesWidenByOneCellWithinTheGrid) {
  PhysicsWorld world;
  Body& corner = world.AddPoint({-15.5f, 0.0f, 15.5f});  // column 0, row 31
  world.Handler().BuildGrid();
  world.Step(1.0f);
  ASSERT_EQ(world.Handler().GetQueries().size(), 1u);
  const CellRange range = world.Handler().GetQueries()[0].range;
  // The corner cell is column 0, row 31. Widening by one gives columns -1 to 1, clamped to 0–1,
  // and rows 30 to 32, where 32 is one past the grid.
  EXPECT_EQ(range, (CellRange{0, 30, 1, 32}));
  EXPECT_EQ(world.Handler().GetQueries()[0].body, &corner);
}

// The pairs of one run as indices into the body list.
std::vector<std::pair<size_t, size_t>> PairIndices(PhysicsWorld& world) {
  std::vector<std::pair<size_t, size_t>> indices;
  const std::vector<Body*>& all = world.All();
  for (const BodyPair& pair : world.Handler().GetPairs()) {
    const size_t a = std::find(all.begin(), all.end(), pair.querying) - all.begin();
    const size_t b = std::find(all.begin(), all.end(), pair.found) - all.begin();
    indices.push_back({a, b});
  }
  return indices;
}

TEST(BroadPhaseTest, PairOrderDoesNotDependOnMemoryAddresses) {
  // The same scene twice, its bodies made in opposite orders so that their
  // addresses are ordered differently.
  auto run = [](bool reversed) {
    PhysicsWorld world;
    std::vector<Vec3> places;
    // 40 spheres on a lattice 7 wide with spacing 0.3 and radius 0.4, so neighbours overlap.
    for (int i = 0; i < 40; ++i) places.push_back({(i % 7) * 0.3f, 0.0f, (i / 7) * 0.3f});
    std::vector<Body*> made(places.size());
    for (size_t k = 0; k < places.size(); ++k) {
      const size_t i = reversed ? places.size() - 1 - k : k;
      made[i] = &world.AddSphere(places[i], 0.4f);
    }
    // The list is put back in index order, so both runs differ only in where the bodies sit in
    // memory.
    world.All() = made;
    world.Handler().BuildGrid();
    world.Step();
    return PairIndices(world);
  };
  const auto forward = run(false);
  EXPECT_FALSE(forward.empty());
  EXPECT_EQ(forward, run(true));
}

TEST(GridTest, RebuildEmptiesContactListsAndRefilesMovedBodies) {
  PhysicsWorld world;
  Body& a = world.AddSphere({}, 0.5f);
  Body& b = world.AddSphere({0.5f, 0.0f, 0.0f}, 0.5f);
  world.Handler().BuildGrid();
  world.Step();
  // After the first step the two bodies are in contact.
  ASSERT_FALSE(a.GetCurrentContacts().empty());
  *b.mPosition = {10.0f, 0.0f, 10.0f};  // a checkpoint restore
  world.Handler().BuildGrid();
  for (const Body* body : {&a, &b}) {
    EXPECT_TRUE(body->mContacts[0].empty());
    EXPECT_TRUE(body->mContacts[1].empty());
  }
  EXPECT_TRUE(world.Moved().empty());
  EXPECT_TRUE(world.Handler().GetGrid()->GetCell(26, 26).Contains(&b));
  // b at (10, 10) with radius 0.5 spans 25.5 to 26.5 in cell terms, so columns and rows 25 and 26,
  // four cells.
  EXPECT_EQ(CellsHolding(*world.Handler().GetGrid(), &b), 4u);  // columns and rows 25 and 26
}

TEST(GridTest, RemovedBodyLeavesNoCellEvenWhenFiledAwayFromItsPreviousPosition) {
  PhysicsWorld world;
  Body& body = world.AddSphere({}, 0.5f);
  world.Handler().BuildGrid();
  world.Step();
  // Moved by a restore: filed at the new place while its previous position
  // still names the old one; then it moves on.
  *body.mPosition = {10.0f, 0.0f, 10.0f};
  world.Handler().BuildGrid();
  body.mVelocity = {0.0f, 0.0f, -5.0f};
  // Moving at -5 along z with dt 1 changes the body's cells on each step.
  world.Step(1.0f);
  world.Step(1.0f);
  ASSERT_GT(CellsHolding(*world.Handler().GetGrid(), &body), 0u);
  world.Handler().RemoveBody(&body);
  // RemoveBody leaves no trace in the cells and drops the body from the moved list.
  EXPECT_EQ(CellsHolding(*world.Handler().GetGrid(), &body), 0u);
  EXPECT_TRUE(std::find(world.Moved().begin(), world.Moved().end(), &body) == world.Moved().end());
}

TEST(GridTest, BodyThatLostItsPositionIsPassedOver) {
  PhysicsWorld world;
  Body& orphan = world.AddSphere({}, 0.5f);
  Body& mover = world.AddSphere({2.0f, 0.0f, 0.0f}, 0.5f);
  world.Handler().BuildGrid();
  world.Step();
  orphan.mPosition = nullptr;  // its Transform was removed
  *mover.mPosition = {0.2f, 0.0f, 0.0f};
  world.Step();
  EXPECT_TRUE(world.Handler().GetContacts().empty());
  EXPECT_TRUE(mover.GetCurrentContacts().empty());
  mrl::Vector3f hit;
  mrl::Vector3f normal;
  EXPECT_TRUE(world.Handler().IsLineCollide({-3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, hit, normal, 0xFFFFFFFFu, nullptr));
  // The line from x = -3 hits the mover's surface at 0.2 − 0.5 = -0.3. The orphan would have been
  // hit at -0.5.
  ExpectNear(hit, {-0.3f, 0.0f, 0.0f});  // the mover, not the orphan
}

TEST(GridTest, WithoutAGridTheStepFindsNothing) {
  PhysicsWorld world;
  Body& a = world.AddSphere({}, 0.5f);
  world.AddSphere({0.5f, 0.0f, 0.0f}, 0.5f);
  // With no grid, the step finds no contact for the overlapping pair.
  world.Step();
  EXPECT_TRUE(a.GetCurrentContacts().empty());
  world.Handler().BuildGrid();
  *a.mPosition = {0.1f, 0.0f, 0.0f};
  world.Step();
  EXPECT_FALSE(a.GetCurrentContacts().empty());
  world.Handler().FreeGrid();
  world.Step();
  // Freeing the grid clears both the handler's contacts and a's current list on the next step.
  EXPECT_TRUE(world.Handler().GetContacts().empty());
  EXPECT_TRUE(a.GetCurrentContacts().empty());
}

}  // namespace
}  // namespace tvk::test
