// Path requests: heuristics, occupancy tests, and the two kinds' operations.
#include <cmath>

#include "AI/AStarRequest.h"
#include "AI/DijkstraRequest.h"
#include "ObjectComponents/Type_Door.h"
#include "ObjectComponents/Type_Waypoint.h"
#include "PathFixture.h"

namespace tvk::test {
namespace {

using PathRequestTest = PathFixture;

// Each heuristic maps a column distance and a row distance to an estimated cost; the table fixes
// the four named ones so that a change to any formula shows here.
TEST_F(PathRequestTest, HeuristicsTakeTheColumnAndRowDistances) {
  const float root2 = std::sqrt(2.0f);
  struct Case {
    const char* name;
    float dx, dy, expected;
  };
  // Worked values for dx 3, dy 1: Cardinal takes one diagonal step of root 2 and two straight
  // steps, giving 2 + 1.414; Euclidean gives sqrt(9 + 1); Manhattan gives 3 + 1 = 4. Dijkstra
  // gives 0 for every pair, which leaves the search unguided.
  const Case cases[] = {
      {"Cardinal", 0, 0, 0},      {"Cardinal", 3, 1, 2 + root2},       {"Cardinal", 3, 3, 3 * root2},
      {"Euclidean", 0, 0, 0},     {"Euclidean", 3, 1, std::sqrt(10.0f)}, {"Euclidean", 3, 3, std::sqrt(18.0f)},
      {"Manhattan", 0, 0, 0},     {"Manhattan", 3, 1, 4},              {"Manhattan", 3, 3, 6},
      {"Dijkstra", 0, 0, 0},      {"Dijkstra", 3, 1, 0},               {"Dijkstra", 3, 3, 0},
  };
  // This is exact equality, so the factor must be the double square root of 2 narrowed to float;
  // the cases below only need to be within 1e-5 of it.
  EXPECT_EQ(PathRequest::sDiagonalFactor, static_cast<float>(std::sqrt(2.0)));
  for (const Case& c : cases) {
    // at throws for a name the table lacks, so a renamed heuristic fails the test instead of being
    // passed over.
    const PathHeuristic heuristic = OC::Pathfinder::Heuristics().at(c.name);
    EXPECT_NEAR(heuristic(c.dx, c.dy), c.expected, 1e-5f) << c.name << " (" << c.dx << ", " << c.dy << ")";
    // Each case is run again with the distances swapped and must give the same value, so no
    // heuristic may favour columns over rows.
    EXPECT_NEAR(heuristic(c.dy, c.dx), c.expected, 1e-5f) << c.name << " is symmetric";
  }
}

// A closed door in the goal cell keeps IsBlocked and IsDoor from starting. IsWall and
// AlwaysWalkable start whether the door is open or closed, and once it opens all four start.
TEST_F(PathRequestTest, TheFourTestsAgainstAClosedAndAnOpenDoorInTheGoalCell) {
  OC::Pathfinder* walker = Walker("Walker", 1, 1);
  mrl::Object* door = Door(5, 1, false);
  struct Case {
    const char* test;
    bool startsWhileClosed;
  };
  const Case cases[] = {{"IsBlocked", false}, {"IsDoor", false}, {"IsWall", true}, {"AlwaysWalkable", true}};
  for (const bool open : {false, true}) {
    door->GetComponents().Get<OC::Type_Door>()->SetOpen(open);
    for (const Case& c : cases) {
      // The goal is the centre of the door's cell (5, 1) and the owner stands in (1, 1), so each
      // result depends only on how the test treats the door.
      AStarRequest request(walker, OC::Pathfinder::OccupancyTests().at(c.test), 2, 0, Centre(5, 1), &PathRequest::Cardinal);
      ASSERT_TRUE(request.Prepare(Grid()));
      EXPECT_EQ(request.Start(Grid()), open || c.startsWhileClosed) << c.test << (open ? " open" : " closed");
      // The start cell is taken from the owner's position whether or not Start succeeds.
      EXPECT_EQ(request.mStartCell, Grid().GetNode(1, 1));
    }
  }
  // A wall in the goal cell is what IsWall refuses, unlike the door above.
  Wall(6, 1);
  AStarRequest request(walker, &PathRequest::IsWall, 2, 0, Centre(6, 1), &PathRequest::Cardinal);
  ASSERT_TRUE(request.Prepare(Grid()));
  EXPECT_FALSE(request.Start(Grid())) << "a wall stops IsWall";
}

TEST_F(PathRequestTest, AnAStarGoalOffTheGridFailsPrepareButStartsFromAKnownCell) {
  OC::Pathfinder* walker = Walker("Walker", 1, 1);
  AStarRequest request(walker, &PathRequest::IsBlocked, 2, 0, mrl::Vector3f(100, 0, 0), &PathRequest::Cardinal);
  // A goal at x 100 lies beyond the grid, so no goal cell is found and Prepare fails. Start still
  // succeeds, because a missing goal cell counts as unoccupied.
  EXPECT_FALSE(request.Prepare(Grid()));
  EXPECT_EQ(request.mGoalCell, nullptr);
  EXPECT_TRUE(request.Start(Grid())) << "the goal outside the grid is no occupied cell";

  // Without an owner, Prepare still resolves the goal cell, but Start has no position to take a
  // start cell from and fails.
  AStarRequest ownerless(nullptr, &PathRequest::IsBlocked, 2, 0, Centre(2, 2), &PathRequest::Cardinal);
  EXPECT_TRUE(ownerless.Prepare(Grid()));
  EXPECT_EQ(ownerless.mGoalCell, Grid().GetNode(2, 2));
  EXPECT_FALSE(ownerless.Start(Grid())) << "no owner, no start cell";
}

// Dijkstra requests have no goal position, so Prepare succeeds in every case below. Only Start
// depends on finding a start cell: it uses the explicit start position when one is given, and
// otherwise the owner's Transform.
TEST_F(PathRequestTest, ADijkstraRequestFailsOnlyStartAndOnlyWithoutAStartCell) {
  OC::Pathfinder* walker = Walker("Walker", 3, 4);
  mrl::Object* bare = Make("Bare", "<Object><Component type=\"Pathfinder\"/></Object>");
  OC::Pathfinder* untransformed = bare->GetComponents().Get<OC::Pathfinder>();
  struct Case {
    const char* label;
    DijkstraRequest request;
    const LevelGridNode* start;
  };
  // Every case uses the same goal predicate, which accepts a cell holding a waypoint not yet
  // claimed, as the next test shows.
  const auto predicate = &OC::Pathfinder::TakeUnvisitedWaypoint;
  const Case cases[] = {
      {"owner's cell", DijkstraRequest(walker, &PathRequest::IsBlocked, 2, 0, predicate), Grid().GetNode(3, 4)},
      {"start position", DijkstraRequest(walker, &PathRequest::IsBlocked, 2, 0, predicate, Centre(7, 8)), Grid().GetNode(7, 8)},
      {"start position without a Transform",
       DijkstraRequest(untransformed, &PathRequest::IsBlocked, 2, 0, predicate, Centre(0, 0)), Grid().GetNode(0, 0)},
      {"owner without a Transform", DijkstraRequest(untransformed, &PathRequest::IsBlocked, 2, 0, predicate), nullptr},
      {"start position off the grid",
       DijkstraRequest(walker, &PathRequest::IsBlocked, 2, 0, predicate, mrl::Vector3f(-50, 0, 0)), nullptr},
  };
  // Each case is copied because the array is const, while Prepare and Start change the request's
  // cells.
  for (Case c : cases) {
    EXPECT_TRUE(c.request.Prepare(Grid())) << c.label;
    EXPECT_EQ(c.request.Start(Grid()), c.start != nullptr) << c.label;
    EXPECT_EQ(c.request.mStartCell, c.start) << c.label;
    // Any cell, here the far corner (15, 15), gets heuristic 0, so the search expands by cost
    // alone.
    EXPECT_EQ(c.request.Heuristic(*Grid().GetNode(15, 15)), 0.0f) << c.label;
  }
}

// IsGoal both tests a cell and claims one waypoint in it, so a cell with two waypoints can be a
// goal twice and no more.
TEST_F(PathRequestTest, ACellWithTwoAcceptableWaypointsGivesOneAtEachTest) {
  OC::Pathfinder* walker = Walker("Walker", 0, 0);
  mrl::Object* first = Waypoint(4, 5);
  mrl::Object* second = Waypoint(4, 5);
  DijkstraRequest request(walker, &PathRequest::IsBlocked, 2, 0, &OC::Pathfinder::TakeUnvisitedWaypoint);
  const LevelGridNode& cell = *Grid().GetNode(4, 5);
  const auto claimed = [&] {
    return int(first->GetComponents().Get<OC::Type_Waypoint>()->mClaimed) +
           int(second->GetComponents().Get<OC::Type_Waypoint>()->mClaimed);
  };
  // A cell with no waypoint is refused and leaves mGoalCell unset.
  EXPECT_FALSE(request.IsGoal(*Grid().GetNode(4, 4), Grid()));
  EXPECT_EQ(request.mGoalCell, nullptr);
  EXPECT_TRUE(request.IsGoal(cell, Grid()));
  EXPECT_EQ(claimed(), 1);
  EXPECT_EQ(request.mGoalCell, &cell);
  // An accepted cell becomes the goal, and the goal position is set to its centre.
  EXPECT_EQ(request.mGoalPosition, cell.mCentre);
  EXPECT_TRUE(request.IsGoal(cell, Grid()));
  EXPECT_EQ(claimed(), 2);
  EXPECT_FALSE(request.IsGoal(cell, Grid())) << "both claimed";
}

// Assigning a derived request to a PathRequest value must keep its behaviour: the copy still
// answers as A* or as Dijkstra.
TEST_F(PathRequestTest, CopiesThroughTheBaseKeepTheirKind) {
  OC::Pathfinder* walker = Walker("Walker", 0, 0);
  Waypoint(3, 3);
  PathRequest astar = AStarRequest(walker, &PathRequest::IsBlocked, 2, 0, Centre(3, 3), &PathRequest::Manhattan);
  PathRequest dijkstra = DijkstraRequest(walker, &PathRequest::IsBlocked, 2, 0, &OC::Pathfinder::TakeUnvisitedWaypoint);
  PathRequest copy = astar;
  ASSERT_TRUE(copy.Prepare(Grid()));
  EXPECT_TRUE(AStarRequest::Is(copy));
  // Manhattan from (0, 0) to the goal (3, 3) is 3 + 3 = 6.
  EXPECT_EQ(copy.Heuristic(*Grid().GetNode(0, 0)), 6.0f);
  copy = dijkstra;
  EXPECT_TRUE(DijkstraRequest::Is(copy));
  EXPECT_EQ(copy.Heuristic(*Grid().GetNode(0, 0)), 0.0f);
  EXPECT_TRUE(copy.IsGoal(*Grid().GetNode(3, 3), Grid()));
  // A default-made request has no kind behind it, so both Prepare and Start fail.
  PathRequest empty;
  EXPECT_FALSE(empty.Prepare(Grid()));
  EXPECT_FALSE(empty.Start(Grid()));
}

// Owners match only when both requests have the same owner, whatever their priorities. A larger
// number is a higher priority, and equal priorities are not lower.
TEST_F(PathRequestTest, OwnersCompareByObjectNameAndPrioritiesByValue) {
  OC::Pathfinder* one = Walker("One", 0, 0);
  OC::Pathfinder* two = Walker("Two", 1, 0);
  const auto request = [](OC::Pathfinder* owner, mrl::Uint32 priority) {
    return AStarRequest(owner, &PathRequest::IsBlocked, priority, 0, {}, &PathRequest::Cardinal);
  };
  EXPECT_TRUE(request(one, 1).SameOwner(request(one, 5)));
  EXPECT_FALSE(request(one, 1).SameOwner(request(two, 1)));
  // Two requests without owners never count as the same owner.
  EXPECT_FALSE(request(nullptr, 1).SameOwner(request(nullptr, 1)));
  EXPECT_TRUE(request(one, 1).HasLowerPriority(request(two, 3)));
  EXPECT_FALSE(request(one, 3).HasLowerPriority(request(two, 3)));
}

}  // namespace
}  // namespace tvk::test
