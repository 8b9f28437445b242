// The steering constraints' neighbour queries read a flat copy of the
// collision grid (NeighbourIndex): it must list exactly what a walk over the
// grid's cells lists, in the same order, and never answer from an old state
// of the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "../ObjectComponents/PhysicsFixture.h"
#include "../Physics/PhysicsTestSupport.h"
#include "AI/NearbyBodies.h"
#include "AI/NeighbourIndex.h"
#include "Physics/CollisionGrid.h"

namespace tvk::test {
namespace {

// The distinct bodies of the range's cells in the order a walk over the
// grid itself first meets them.
std::vector<Body*> WalkedThroughTheGrid(const CollisionGrid& grid, const CellRange& range) {
  std::vector<Body*> found;
  grid.ForEachCell(range, [&found](const GridCell& cell) {
    cell.ForEach([&found](const CellEntry& entry) {
      if (std::find(found.begin(), found.end(), entry.body) == found.end()) found.push_back(entry.body);
    });
  });
  return found;
}

// Filings no moving body makes as well: a body filed in two separate
// rectangles, one filed over a cell it was partly taken out of, cells in
// any order; the ranges run past the grid's edges.
TEST(NearbyBodiesIndexTest, ListsWhatAWalkOverTheGridListsOnHandMadeFilings) {
  Body bodies[6];
  CollisionGrid grid(5, 4);
  grid.Register(CellEntry::Of(&bodies[0]), {0, 0, 2, 1});
  grid.Register(CellEntry::Of(&bodies[1]), {1, 1, 1, 1});
  grid.Register(CellEntry::Of(&bodies[0]), {3, 3, 4, 3});  // a second, separate rectangle
  grid.Register(CellEntry::Of(&bodies[2]), {0, 1, 4, 3});
  grid.Unregister(&bodies[2], {1, 2, 2, 2});  // a hole in its rectangle
  grid.Register(CellEntry::Of(&bodies[3]), {2, 0, 2, 0});
  grid.Register(CellEntry::Of(&bodies[4]), {4, 0, 4, 0});
  grid.Register(CellEntry::Of(&bodies[5]), {1, 0, 1, 3});
  grid.Register(CellEntry::Of(&bodies[3]), {1, 1, 1, 1});  // behind others in that cell

  NeighbourIndex index;
  index.Rebuild(grid);
  ASSERT_TRUE(index.IsCurrent(grid));
  const CellRange ranges[] = {
      {0, 0, 4, 3},  {0, 0, 9, 9},  {1, 1, 1, 1}, {2, 1, 4, 3}, {1, 0, 3, 2},
      {3, 3, 4, 3},  {4, 0, 4, 0},  {0, 2, 0, 3}, {2, 2, 2, 2}, {7, 0, 9, 3},
      {0, 5, 4, 9},  {3, 0, 2, 3},
  };
  NeighbourIndex::List listed;
  for (const CellRange& range : ranges) {
    SCOPED_TRACE(testing::Message() << "columns " << range.firstColumn << ".." << range.lastColumn << ", rows "
                                    << range.firstRow << ".." << range.lastRow);
    index.Collect(range, listed);
    EXPECT_EQ(listed, WalkedThroughTheGrid(grid, range));
  }

  CollisionGrid empty(0, 0);
  index.Rebuild(empty);
  index.Collect({0, 0, 0, 0}, listed);
  EXPECT_TRUE(listed.empty());
}

// Scattered bodies of every size on the default level grid, a crowd of 40
// in one cell, each asked about at several reaches; then again after a
// step moves them.
TEST(NearbyBodiesIndexTest, ListsWhatTheCollisionHandlerListsForEveryBodyAndReach) {
  PhysicsWorld world;
  std::mt19937 random(36);
  std::uniform_real_distribution<float> place(-17.0f, 17.0f);
  std::uniform_real_distribution<float> size(0.05f, 1.6f);
  std::uniform_real_distribution<float> speed(-40.0f, 40.0f);
  for (int i = 0; i < 60; ++i) world.AddSphere({place(random), 0.0f, place(random)}, size(random));
  for (int i = 0; i < 10; ++i) world.AddPoint({place(random), 0.0f, place(random)});
  for (int i = 0; i < 5; ++i) world.AddBox({place(random), 0.0f, place(random)}, {size(random), 1.0f, size(random)});
  for (int i = 0; i < 40; ++i) world.AddPoint({3.5f, 0.0f, -2.5f});
  world.Handler().BuildGrid();

  NeighbourIndex index;
  const auto expectSameAsTheHandler = [&] {
    const CollisionGrid& grid = *world.Handler().GetGrid();
    if (!index.IsCurrent(grid)) index.Rebuild(grid);
    CollisionHandler::BodySet expected;
    NeighbourIndex::List listed;
    for (const Body* body : world.All()) {
      for (const mrl::Uint32 widen : {0u, 1u, 2u, 3u, 40u, 0xFFFFFFFFu}) {
        CellRange range;
        ASSERT_TRUE(world.Handler().GetNearbyRange(world.Handler().GetGeometry(), body, widen, range));
        ASSERT_TRUE(world.Handler().GetNearbyBodies(body, expected, widen));
        index.Collect(range, listed);
        ASSERT_EQ(listed, expected) << "widened by " << widen;
      }
    }
  };
  expectSameAsTheHandler();

  for (Body* body : world.All()) body->mVelocity = {speed(random), 0.0f, speed(random)};
  world.Step(0.05f);
  EXPECT_FALSE(index.IsCurrent(*world.Handler().GetGrid()));
  expectSameAsTheHandler();
}

class NearbyBodiesTest : public PhysicsFixture {};

// The shared copy follows the game's grid: a body that moves in, a body
// that is destroyed, a grid built afresh.
TEST_F(NearbyBodiesTest, CollectAnswersFromTheGridAsItStandsNow) {
  PhysicsXml sphere;
  sphere.radius = 0.25f;
  mrl::Object* self = MakeSphere("Self", sphere);
  sphere.x = 5.0f;
  mrl::Object* other = MakeSphere("Other", sphere);
  mPhysics->Refresh();
  NearbyBodies::List nearby;
  const auto listed = [&] {
    NearbyBodies::Collect(BodyOf(self), 1.0f, nearby);
    return nearby;
  };
  EXPECT_EQ(listed(), NearbyBodies::List{&BodyOf(self)});

  PositionOf(other) = {0.5f, 0.0f, 0.0f};
  mPhysics->Refresh();
  EXPECT_EQ(listed().size(), 2u);

  mrl::ObjectManager::Instance().Destroy(other);
  EXPECT_EQ(listed(), NearbyBodies::List{&BodyOf(self)});

  sphere.x = 0.5f;
  mrl::Object* again = MakeSphere("Again", sphere);
  mPhysics->GetCollisionHandler()->BuildGrid();
  EXPECT_EQ(listed(), (NearbyBodies::List{&BodyOf(self), &BodyOf(again)}));
}

}  // namespace
}  // namespace tvk::test
