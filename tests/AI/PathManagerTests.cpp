// The path manager: the queue, the time-sliced search, the shortcut, path
// building and smoothing, approximation and FindPathNow.
#include <functional>
#include <iterator>
#include <limits>
#include <random>

#include "AI/AStarRequest.h"
#include "AI/DijkstraRequest.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Door.h"
#include "ObjectComponents/Type_POI.h"
#include "ObjectComponents/Type_Wall.h"
#include "PathFixture.h"
#include "ReferencePathSearch.h"

namespace tvk::test {
namespace {

// Adds three helpers to PathFixture: a request run to its end, a search left half done, and a way
// to move a walker through its Transform alone. Each test begins on the fixture's 16 by 16 grid
// with an initialised manager.
class PathManagerTest : public PathFixture {
 protected:
  // The walker's request, run to the end; its status.
  mrl::Uint32 Request(OC::Pathfinder& walker, const mrl::Vector3f& goal) {
    walker.RequestPath(goal);
    // If the manager is still busy after RunToEnd's limit, the test fails here, yet the status is
    // still returned so the caller's own check reports as well.
    EXPECT_TRUE(RunToEnd());
    return walker.GetStatus();
  }
  // A walker in (1, 1) whose search round a wall runs two expansions an
  // update and is under way.
  OC::Pathfinder* StartSlowSearch(const std::string& name) {
    // Row 7 gets walls in columns 2 to 6, so the straight line from (1, 1) to (4, 12) is blocked
    // and the search must go round the wall's west end.
    Build({"", "", "", "", "", "", "", "..#####"});
    OC::Pathfinder* walker = Walker(name, 1, 1);
    // With only two expansions per update, the single Tick below cannot finish that detour, which
    // leaves the manager in Searching for the caller to act on.
    mManager->mPassesPerSlice = 2;
    walker->RequestPath(Centre(4, 12));
    Tick();
    EXPECT_EQ(mManager->GetState(), Searching);
    return walker;
  }
  // Only the Transform changes, and the walker's XML in PathFixture carries no Type_GridObject, so
  // nothing is re-filed. The next request starts from the new position, which the comparisons with
  // the plain search below rely on.
  static void MoveTo(OC::Pathfinder& walker, const mrl::Vector3f& position) {
    walker.GetObject()->GetComponents().Get<OC::Transform>()->mPosition = position;
  }
};

TEST_F(PathManagerTest, ShortcutsAndShortPathsGiveTheGoalPointAlone) {
  struct Case {
    const char* label;
    mrl::Uint32 column, row;
    mrl::Uint32 status;
  };
  // The walker stands in (4, 4); a wall in (4, 9) lies between it and (4, 12).
  const Case cases[] = {
      {"same column, nothing between", 4, 1, PathStraight}, {"same row, nothing between", 12, 4, PathStraight},
      {"start is goal", 4, 4, PathStraight},                {"neighbour in the row", 5, 4, PathStraight},
      {"diagonal neighbour", 5, 5, PathSearched},          {"diagonal pair", 7, 7, PathSearched},
  };
  // One walker serves every case, each request run to its end before the next.
  OC::Pathfinder* walker = Walker("Walker", 4, 4);
  for (const Case& c : cases) {
    // Because of the quarter-square offset, a path that ended at the cell centre rather than the
    // exact goal would fail the comparisons.
    const mrl::Vector3f goal = Centre(c.column, c.row) + mrl::Vector3f(0.25f, 0.0f, -0.25f);
    EXPECT_EQ(Request(*walker, goal), c.status) << c.label;
    // The diagonal neighbour is searched rather than taken straight, yet its path still comes back
    // as the goal alone; the diagonal pair is only required to end at the goal.
    const bool alone = c.status == PathStraight || std::string(c.label) == "diagonal neighbour";
    if (alone) {
      EXPECT_EQ(walker->GetPath(), std::vector<mrl::Vector3f>{goal}) << c.label;
    }
    // The path list is held goal first, so front() is the goal in every case; the walker's next
    // point is the back, as the next test checks with NextPoint.
    EXPECT_EQ(walker->GetPath().front(), goal) << c.label;
  }
  // The wall is placed after the loop, so none of the earlier cases, none of which crosses row 9
  // in column 4, saw it.
  Wall(4, 9);
  const mrl::Vector3f goal = Centre(4, 12);
  EXPECT_EQ(Request(*walker, goal), PathSearched) << "a wall between";
  EXPECT_GT(walker->GetPath().size(), 1u) << PointsText(walker->GetPath());
}

TEST_F(PathManagerTest, AnLShapedWallGivesTheSmoothedCorners) {
  Build({
      "........",
      "...#....",
      "...#....",
      "...#....",
      "...####.",
      "........",
  });
  // Walls fill column 3 from row 1 to row 4 and row 4 from column 3 to column 6, so the path from
  // (1, 3) to (5, 2) cannot run straight.
  OC::Pathfinder* walker = Walker("Walker", 1, 3);
  EXPECT_EQ(Request(*walker, Centre(5, 2)), PathSearched);
  // Over the top of the wall: the corner cells beside its end, then the goal.
  const std::vector<mrl::Vector3f> expected = {Centre(5, 2), Centre(4, 0), Centre(2, 0)};
  EXPECT_EQ(walker->GetPath(), expected) << PointsText(walker->GetPath());
  // NextPoint gives the back of the goal-first list, which is the first corner to head for.
  EXPECT_EQ(walker->NextPoint(), Centre(2, 0));
}

// A ring of floor round one wall: from (1, 2) to (3, 2) a path goes either
// over row 1 or under row 3.
const std::vector<std::string> kRingRoundAWall = {
    "#####",
    "#...#",
    "#.#.#",
    "#...#",
    "#####",
};

TEST_F(PathManagerTest, ACostlyCellIsWalkedRoundWhenACheaperWayExists) {
  // Rows 1 and 3 of the ring are the two routes, and each case puts the mud point in the middle
  // cell of one of them.
  Build(kRingRoundAWall);
  // For this walker mud costs 10, so the route through the mud cell is dearer than the three cells
  // on the other side.
  const std::string cost = "<Component type=\"Type_Cost\"><Type name=\"mud\">10</Type></Component>";
  struct Case {
    mrl::Uint32 mudRow;
    mrl::Uint32 expectedRow;
  };
  // Mud in row 1 must send the path along row 3, and mud in row 3 along row 1, so each route is
  // shown to be chosen when it is the cheaper.
  for (const Case c : {Case{1, 3}, Case{3, 1}}) {
    mrl::Object* mud = Poi(2, c.mudRow, "mud");
    // A new walker is made for each case, named by the mud row so the two names differ. Its
    // Type_Cost comes as an extra component, which GetCost must then find.
    OC::Pathfinder* walker = Walker("Walker" + std::to_string(c.mudRow), 1, 2, "", cost);
    ASSERT_NE(walker->GetCost(), nullptr);
    EXPECT_EQ(Request(*walker, Centre(3, 2)), PathSearched);
    const std::vector<mrl::Vector3f> expected = {Centre(3, 2), Centre(3, c.expectedRow), Centre(1, c.expectedRow)};
    EXPECT_EQ(walker->GetPath(), expected) << "mud in row " << c.mudRow << ": " << PointsText(walker->GetPath());
    // Destroying the mud before the next case leaves only that case's own mud point in the ring.
    mrl::ObjectManager::Instance().Destroy(mud);
  }
}

TEST_F(PathManagerTest, NegativeCellCostsCountAsNothingSoTheSearchEnds) {
  // Rows 4 to 7 are filled with springs, each worth -5 to this walker.
  for (mrl::Uint32 column = 0; column < 16; ++column)
    for (mrl::Uint32 row = 4; row < 8; ++row) Poi(column, row, "spring");
  // The wall in row 1 blocks the straight line from (1, 1) to (14, 1), so a real search runs and
  // spreads into the spring rows.
  Wall(8, 1);
  OC::Pathfinder* walker =
      Walker("Walker", 1, 1, "", "<Component type=\"Type_Cost\"><Type name=\"spring\">-5</Type></Component>");
  walker->RequestPath(Centre(14, 1));
  // The limit is one hundred updates, and the search must end well within it.
  EXPECT_TRUE(RunToEnd(100)) << "a loop of negative steps would lower its costs for ever";
  EXPECT_EQ(walker->GetStatus(), PathSearched);
}

// A cost table entry of NaN made every path through its cell cost NaN, and
// two dear points summed past a float: such a cell costs the most a cell
// may, and the path walks round it.
TEST_F(PathManagerTest, ACellOfUnsoundTableCostsIsWalkedRoundAsTheDearest) {
  // In every case the mud sits in (2, 1) on the upper route, so the walker must go under it
  // through row 3.
  Build(kRingRoundAWall);
  // NaN and infinity are unsound on their own; 3e38 is finite, but two such points in one cell sum
  // to more than a float can hold.
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f};
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(bad[i]);
    // Two mud points share the same cell, so the cell's cost is the sum of two table entries.
    mrl::Object* mud = Poi(2, 1, "mud");
    mrl::Object* more = Poi(2, 1, "mud");
    // The Type_Cost starts empty, and its mud entry is then set directly in mCosts to each unsound
    // value in turn.
    OC::Pathfinder* walker = Walker("Walker" + std::to_string(i), 1, 2, "", "<Component type=\"Type_Cost\"/>");
    ASSERT_NE(walker->GetCost(), nullptr);
    walker->GetCost()->mCosts["mud"] = bad[i];
    EXPECT_EQ(Request(*walker, Centre(3, 2)), PathSearched);
    const std::vector<mrl::Vector3f> expected = {Centre(3, 2), Centre(3, 3), Centre(1, 3)};
    EXPECT_EQ(walker->GetPath(), expected) << PointsText(walker->GetPath());
    // Both points are destroyed so that the next case starts with a fresh pair.
    mrl::ObjectManager::Instance().Destroy(mud);
    mrl::ObjectManager::Instance().Destroy(more);
  }
}

TEST_F(PathManagerTest, ARequestWithoutAStartCellIsRefusedWhenTaken) {
  OC::Pathfinder* walker = Walker("Walker", 1, 1);
  // Forty units west is off the 16-square grid, so the walker has no start cell, while the goal is
  // still on the grid.
  MoveTo(*walker, mrl::Vector3f(-40, 0, 0));
  PathEventRecorder events(*walker);
  walker->RequestPath(Centre(5, 5));
  // RequestPath checks only the goal, so the request is queued, and it is refused only when the
  // manager takes it.
  EXPECT_EQ(walker->mFlags, OC::Pathfinder::kQueued) << "the goal is on the grid";
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events.Joined(), "requested, nopath");
  EXPECT_EQ(walker->GetStatus(), PathRefused);
  // With the goal off the grid the refusal happens inside RequestPath itself: both events are
  // recorded before any update runs, and nothing is queued.
  walker->RequestPath(mrl::Vector3f(0, 0, 99));
  EXPECT_EQ(events.Joined(), "requested, nopath, requested, nopath") << "a goal off the grid, refused at once";
  EXPECT_EQ(mManager->GetQueueSize(), 0u);
}

TEST_F(PathManagerTest, ASearchOf250ExpansionsEndsInTheThirdUpdate) {
  // The grid is a one-column corridor of 300 rows, so reaching the waypoint 250 rows down takes
  // 250 expansions.
  SetGridSize(1, 300);
  OC::Pathfinder* walker = Walker("Walker", 0, 0);
  Waypoint(0, 250);
  PathEventRecorder events(*walker);
  walker->SubmitDijkstraRequest(0);
  // After two updates the search is still running, and only the request event has fired.
  Tick(2);
  EXPECT_EQ(mManager->GetState(), Searching);
  EXPECT_EQ(events.Joined(), "requested");
  // The third update completes it: the default slice lets through fewer than 250 expansions in two
  // updates but all of them in three.
  Tick();
  EXPECT_EQ(mManager->GetState(), Idle);
  EXPECT_EQ(walker->GetStatus(), PathSearched);
  EXPECT_EQ(walker->GetPath(), std::vector<mrl::Vector3f>{Centre(0, 250)}) << "a straight corridor smooths to its end";
  // After the search, the manager's node pool holds at least one block.
  EXPECT_GE(mManager->GetBlockCount(), 1u);
}

TEST_F(PathManagerTest, MaxPassesEndsTheSearchWithOneLineAndStatus2) {
  Build({
      "..........",
      "..........",
      "....#.....",
      "....#.....",
      "....#.....",
  });
  // The wall in column 4, rows 2 to 4, stands between (1, 3) and the goal (8, 4), so the search
  // needs more expansions than a straight row would.
  OC::Pathfinder* walker = Walker("Walker", 1, 3);
  PathEventRecorder events(*walker);
  // The request is built by hand with a pass limit among its arguments and added straight to the
  // manager, so RequestPath's "requested" event never fires.
  AStarRequest request(walker, &PathRequest::IsBlocked, 2, 10, Centre(8, 4), &PathRequest::Cardinal);
  LogCapture log;
  mManager->AddRequest(request);
  ASSERT_TRUE(RunToEnd());
  // Exactly one log line is expected, so the failure is reported once and not again on later
  // updates.
  EXPECT_EQ(log.Matching("Path exceeded maximum A* passes of request.").size(), 1u);
  EXPECT_EQ(walker->GetStatus(), PathNotFound);
  EXPECT_EQ(events.Joined(), "nopath");
  // After the failure the manager's pass count is back at zero, and the walker holds neither the
  // queued nor the searching flag.
  EXPECT_EQ(mManager->GetPassesUsed(), 0u);
  EXPECT_EQ(walker->mFlags, 0u);
}

TEST_F(PathManagerTest, SmallerPriorityValuesAreServedFirst) {
  std::vector<std::string> journal;
  // Slow is queued first but has the larger priority value, 3 against 1.
  OC::Pathfinder* slow = Walker("Slow", 1, 1, "<Uint32 name=\"RequestPriority\">3</Uint32>");
  OC::Pathfinder* fast = Walker("Fast", 1, 2, "<Uint32 name=\"RequestPriority\">1</Uint32>");
  PathEventRecorder slowEvents(*slow, "slow", &journal);
  PathEventRecorder fastEvents(*fast, "fast", &journal);
  slow->RequestPath(Centre(5, 5));
  fast->RequestPath(Centre(6, 6));
  Tick();
  // The four entries are the two request events fired inside RequestPath, then both answers, which
  // come within the same update.
  ASSERT_EQ(journal.size(), 4u);
  // This is Centre(6, 6) as printed. On this grid a column's centre x and a row's centre z are the
  // index plus 0.5 minus 8, so index 6 gives -1.5 and index 5 gives -2.5.
  EXPECT_EQ(journal[2], "fast returned -1.5|0|-1.5");
  EXPECT_EQ(journal[3], "slow returned -2.5|0|-2.5");
}

TEST_F(PathManagerTest, AnUpdatedRequestMovesInTheQueueEitherWay) {
  std::vector<std::string> journal;
  std::vector<std::unique_ptr<PathEventRecorder>> recorders;
  std::vector<OC::Pathfinder*> walkers;
  for (int i = 0; i < 4; ++i) {
    // Four walkers stand down column 0, all at priority 5, queued in order from w0 to w3.
    walkers.push_back(Walker("W" + std::to_string(i), 0, mrl::Uint32(i), "<Uint32 name=\"RequestPriority\">5</Uint32>"));
    recorders.push_back(std::make_unique<PathEventRecorder>(*walkers.back(), "w" + std::to_string(i), &journal));
    walkers.back()->RequestPath(Centre(9, 9));
  }
  // Asking again with a new priority moves the existing entry instead of adding one. The four
  // journal lines below show this: w3 goes from last to first, and w0 from first to last.
  walkers[3]->mRequestPriority = 1;
  walkers[3]->RequestPath(Centre(9, 9));  // up
  walkers[0]->mRequestPriority = 9;
  walkers[0]->RequestPath(Centre(9, 9));  // down
  // Clearing drops the request events, so the journal holds only the answers.
  journal.clear();
  Tick();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal.front().substr(0, 2), "w3");
  EXPECT_EQ(journal.back().substr(0, 2), "w0");
}

TEST_F(PathManagerTest, CancellingAnIdleOwnerChangesNothing) {
  OC::Pathfinder* idle = Walker("Idle", 1, 1);
  // From (1, 1) to (1, 9) within one column is a straight path, so this walker is done and idle
  // before the busy search starts.
  EXPECT_EQ(Request(*idle, Centre(1, 9)), PathStraight);
  OC::Pathfinder* busy = StartSlowSearch("Busy");
  PathEventRecorder events(*idle);
  // Neither cancel may touch the running search, so its pass count, state and owner are compared
  // afterward.
  const mrl::Uint32 used = mManager->GetPassesUsed();
  mManager->CancelRequest(*idle);
  idle->CancelCurrentPath();
  // The finished path keeps its status; a cancel with nothing pending leaves it as it was.
  EXPECT_EQ(idle->GetStatus(), PathStraight);
  EXPECT_TRUE(events.mEvents.empty());
  EXPECT_EQ(mManager->GetState(), Searching);
  EXPECT_EQ(mManager->GetPassesUsed(), used);
  EXPECT_EQ(mManager->GetCurrentRequest().mOwner, busy);
  EXPECT_TRUE(RunToEnd());
  // The busy search still runs to a normal end.
  EXPECT_EQ(busy->GetStatus(), PathSearched);
}

TEST_F(PathManagerTest, CancellingWithdrawsTheQueuedAndTheRunningRequest) {
  OC::Pathfinder* running = StartSlowSearch("Running");
  OC::Pathfinder* queued = Walker("Queued", 1, 2);
  PathEventRecorder runningEvents(*running);
  queued->RequestPath(Centre(4, 12));
  // Asking again while its own search runs leaves the walker both searching and queued, so the
  // queue now holds two entries: the queued walker's and this repeat.
  running->RequestPath(Centre(5, 12));
  EXPECT_EQ(running->mFlags, OC::Pathfinder::kQueued | OC::Pathfinder::kSearching);
  EXPECT_EQ(mManager->GetQueueSize(), 2u);
  // One cancel drops both the running search and the queued repeat. The manager goes idle with the
  // other walker's request still waiting in the queue.
  running->CancelCurrentPath();
  EXPECT_EQ(running->mFlags, 0u);
  EXPECT_EQ(running->GetStatus(), PathCancelled);
  EXPECT_EQ(mManager->GetState(), Idle);
  EXPECT_EQ(mManager->GetQueueSize(), 1u);
  EXPECT_EQ(mManager->GetCurrentRequest().mOwner, nullptr);
  EXPECT_TRUE(RunToEnd());
  // The recorder was attached after the first request, so its one "requested" comes from the
  // second request; the cancel adds no event.
  EXPECT_EQ(runningEvents.Joined(), "requested") << "a cancel fires nothing";
  EXPECT_EQ(queued->GetStatus(), PathSearched);
}

TEST_F(PathManagerTest, ApproximationAimsAtTheLastFreeCellBeforeTheBlockedGoal) {
  // The closed door in (6, 2) blocks the goal cell itself, which is the case approximation
  // handles.
  Door(6, 2, false);
  OC::Pathfinder* walker = Walker("Walker", 1, 2, "<Boolean name=\"ApproximatePaths\">true</Boolean>");
  PathEventRecorder events(*walker);
  const mrl::Vector3f goal = Centre(6, 2) + mrl::Vector3f(0.25f, 0.0f, -0.25f);
  walker->RequestPath(goal);
  // After one update, the failure on the blocked goal has fired "approximated" and the status
  // reads not found. A retargeted search is under way, holding only the searching flag.
  Tick();
  EXPECT_EQ(events.Joined(), "requested, approximated");
  EXPECT_EQ(walker->GetStatus(), PathNotFound);
  EXPECT_EQ(walker->mFlags, OC::Pathfinder::kSearching);
  EXPECT_TRUE(RunToEnd());
  // West of the door: half a square short of the free cell's far edge,
  // keeping the goal's offset from its cell centre.
  const mrl::Vector3f expected = Centre(5, 2) + mrl::Vector3f(0.5f + 0.25f, 0.0f, -0.25f);
  ASSERT_EQ(walker->GetPath().size(), 1u) << PointsText(walker->GetPath());
  EXPECT_EQ(walker->GetPath().front(), expected);
  EXPECT_EQ(walker->GetStatus(), PathSearched);
  // The three events are requested, approximated and the final answer.
  EXPECT_EQ(events.mEvents.size(), 3u);
}

TEST_F(PathManagerTest, ApproximationRetargetsByTheFormulaOfEachDirection) {
  struct Case {
    const char* label;
    mrl::Uint32 startColumn, startRow, doorColumn, doorRow;
    mrl::Vector3f expected;
  };
  // Goals at the door centres; C the free cell's centre, h half a square.
  const Case cases[] = {
      {"from the east", 10, 5, 6, 5, Centre(7, 5) - mrl::Vector3f(0.5f, 0, 0)},
      {"from the north", 6, 1, 6, 5, Centre(6, 4) + mrl::Vector3f(0, 0, 0.5f)},
      {"from the south", 6, 9, 6, 5, Centre(6, 6) - mrl::Vector3f(0, 0, 0.5f)},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Each goal is a door centre, so no offset is carried. Each expected point is the free cell's
    // centre moved half a square toward the door, onto the edge it shares with the door cell;
    // together with the previous test's west case, all four directions are covered.
    mrl::Object* door = Door(c.doorColumn, c.doorRow, false);
    OC::Pathfinder* walker = Walker("Walker" + std::to_string(index++), c.startColumn, c.startRow,
                                    "<Boolean name=\"ApproximatePaths\">true</Boolean>");
    walker->RequestPath(Centre(c.doorColumn, c.doorRow));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(walker->GetStatus(), PathSearched) << c.label;
    // GoalPoint gives the path's goal, which here is the retargeted point.
    EXPECT_EQ(walker->GoalPoint(), c.expected) << c.label << ": " << PointsText(walker->GetPath());
    // The door is destroyed so that the next case meets only its own door.
    mrl::ObjectManager::Instance().Destroy(door);
  }
}

TEST_F(PathManagerTest, ApproximationThatCannotBeginEndsInNoPath) {
  Door(6, 2, false);
  // The wall stands in the walker's own cell, so there is no free start from which to approximate.
  Wall(1, 2);
  OC::Pathfinder* walker = Walker("Walker", 1, 2, "<Boolean name=\"ApproximatePaths\">true</Boolean>");
  PathEventRecorder events(*walker);
  walker->RequestPath(Centre(6, 2));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events.Joined(), "requested, nopath");
  // The earlier off-grid start read PathRefused; this case ends with PathNone and no flags.
  EXPECT_EQ(walker->GetStatus(), PathNone);
  EXPECT_EQ(walker->mFlags, 0u);
}

TEST_F(PathManagerTest, AGoalFreedDuringTheApproximationKeepsItsPosition) {
  mrl::Object* door = Door(6, 2, false);
  OC::Pathfinder* walker = Walker("Walker", 1, 2, "<Boolean name=\"ApproximatePaths\">true</Boolean>");
  const mrl::Vector3f goal = Centre(6, 2) + mrl::Vector3f(0.1f, 0.0f, 0.2f);
  walker->RequestPath(goal);
  Tick();
  // One update leaves the manager approximating toward the free cell before the door.
  ASSERT_EQ(mManager->GetState(), Approximating);
  // Opening the door frees the original goal cell while the retargeted search is still running.
  door->GetComponents().Get<OC::Type_Door>()->SetOpen(true);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(walker->GetStatus(), PathSearched);
  // The answer ends at the walker's exact goal, offset included, and not at the retargeted point.
  EXPECT_EQ(walker->GoalPoint(), goal);
}

TEST_F(PathManagerTest, OnlyAFirstAStarFailureIsApproximated) {
  // A Dijkstra search that runs dry.
  Build({"..#", "..#", "###"});
  // The walker at (0, 0) is shut in a two by two pocket, and the waypoint at (8, 8) lies outside
  // it.
  OC::Pathfinder* seeker = Walker("Seeker", 0, 0, "<Boolean name=\"ApproximatePaths\">true</Boolean>");
  Waypoint(8, 8);
  PathEventRecorder seekerEvents(*seeker);
  seeker->SubmitDijkstraRequest(0);
  ASSERT_TRUE(RunToEnd());
  // A Dijkstra search that runs dry gives no "approximated", even with ApproximatePaths set.
  EXPECT_EQ(seekerEvents.Joined(), "requested, nopath");
  EXPECT_EQ(seeker->GetStatus(), PathNone);

  // A search after the retarget that runs out of passes: 7 expansions reach
  // the door ignoring it, 6 more would reach the cell before it.
  Door(10, 12, false);
  OC::Pathfinder* walker = Walker("Walker", 4, 12, "<Boolean name=\"ApproximatePaths\">true</Boolean>");
  PathEventRecorder events(*walker);
  // This request is added directly, so no "requested" event fires. Its first failure, the blocked
  // goal, is approximated; the retargeted search's failure on the pass limit is not.
  AStarRequest request(walker, &PathRequest::IsBlocked, 2, 10, Centre(10, 12), &PathRequest::Cardinal);
  LogCapture log;
  mManager->AddRequest(request);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events.Joined(), "approximated, nopath");
  EXPECT_EQ(walker->GetStatus(), PathNone);
  EXPECT_EQ(log.Matching("Path exceeded maximum A* passes of request.").size(), 1u);
}

TEST_F(PathManagerTest, FindPathNowAnswersAtOnceAndLeavesARunningSearchAsItWas) {
  SetGridSize(32, 32);
  std::mt19937 random(7);
  // These four cells stay free of random walls: the walker's start and goal, and the two ends of
  // the FindPathNow call.
  const auto keepFree = [](mrl::Uint32 column, mrl::Uint32 row) {
    return (column == 1 && row == 1) || (column == 30 && row == 30) || (column == 28 && row == 2) ||
           (column == 3 && row == 29);
  };
  for (int i = 0; i < 200; ++i) {
    const mrl::Uint32 column = random() % 32;
    const mrl::Uint32 row = random() % 32;
    if (!keepFree(column, row)) Wall(column, row);
  }
  // The wall across row 16 leaves gaps only in columns 0, 1, 30 and 31, which forces long detours
  // between the halves.
  for (mrl::Uint32 column = 2; column < 30; ++column) Wall(column, 16);
  OC::Pathfinder* walker = Walker("Walker", 1, 1);
  const mrl::Vector3f goal = Centre(30, 30);

  // The same request alone, for comparison.
  ASSERT_EQ(Request(*walker, goal), PathSearched);
  // This path is kept to show later that the interrupted search gives the same result.
  const std::vector<mrl::Vector3f> alone = walker->GetPath();

  // Twenty expansions per update keep the second search running after one update, so FindPathNow
  // is called in the middle of it.
  mManager->mPassesPerSlice = 20;
  walker->RequestPath(goal);
  Tick();
  ASSERT_EQ(mManager->GetState(), Searching);
  const mrl::Vector3f from = Centre(28, 2);
  const mrl::Vector3f to = Centre(3, 29);
  ReferencePathSearch reference(Grid(), &PathRequest::IsBlocked, &PathRequest::Cardinal);
  const auto expected = reference.Run(*Grid().GetNode(28, 2), *Grid().GetNode(3, 29), to);
  ASSERT_TRUE(expected.found);
  // FindPathNow must give the plain search's path within the call itself, with no update.
  EXPECT_EQ(mManager->FindPathNow(from, to), expected.path);
  EXPECT_EQ(mManager->GetState(), Searching);
  EXPECT_EQ(mManager->GetCurrentRequest().mOwner, walker);
  EXPECT_TRUE(RunToEnd());
  EXPECT_EQ(walker->GetStatus(), PathSearched);
  // The resumed search still returns the path it found alone, so the synchronous search left the
  // running one's state as it was.
  EXPECT_EQ(walker->GetPath(), alone);
}

TEST_F(PathManagerTest, FindPathNowRefusesEndsOffTheGridOrBlocked) {
  Wall(3, 3);
  Door(5, 5, false);
  struct Case {
    const char* label;
    mrl::Vector3f from, to;
    std::vector<mrl::Vector3f> expected;
  };
  // This goal lies in the same column as (1, 1), so the last case is a straight shortcut.
  const mrl::Vector3f to = Centre(1, 9) + mrl::Vector3f(0.3f, 0, 0);
  const Case cases[] = {
      {"start off the grid", mrl::Vector3f(-20, 0, 0), Centre(1, 1), {}},
      {"goal off the grid", Centre(1, 1), mrl::Vector3f(0, 0, 40), {}},
      {"start on a wall", Centre(3, 3), Centre(1, 1), {}},
      {"goal behind a closed door", Centre(1, 1), Centre(5, 5), {}},
      {"a straight column", Centre(1, 1), to, {to}},
  };
  // Every failing case gives an empty list, and the straight case gives the goal alone.
  for (const Case& c : cases) EXPECT_EQ(mManager->FindPathNow(c.from, c.to), c.expected) << c.label;
  // None of the cases queues or starts anything in the manager.
  EXPECT_EQ(mManager->GetState(), Idle);
}

TEST_F(PathManagerTest, PathsAreNodeForNodeThoseOfThePlainSearch) {
  struct GridCase {
    unsigned seed;
    int walls;
    const char* heuristic;
    bool costs;
  };
  // Each grid has its own seed, so the walls differ. Four heuristics are tried without costs, and
  // one grid adds costs.
  const GridCase grids[] = {
      {1, 120, "Cardinal", false},  {2, 150, "Euclidean", false}, {3, 100, "Manhattan", false},
      {4, 120, "Dijkstra", false},  {5, 120, "Cardinal", true},
  };
  SetGridSize(24, 24);
  int compared = 0;
  int withPath = 0;
  for (const GridCase& g : grids) {
    // Each grid starts with no objects, which also removes the previous grid's walker, so the name
    // "Walker" can be used again.
    mrl::ObjectManager::Instance().DestroyAll();
    std::mt19937 random(g.seed);
    // blocked records the walled cells, so no cell gets two walls and the start and goal cells can
    // be drawn free.
    std::vector<bool> blocked(24 * 24, false);
    for (int i = 0; i < g.walls; ++i) {
      const mrl::Uint32 column = random() % 24;
      const mrl::Uint32 row = random() % 24;
      if (!blocked[row * 24 + column]) Wall(column, row);
      blocked[row * 24 + column] = true;
    }
    // Eighty points alternate between thorn and mud, and two of them may land in one cell.
    if (g.costs)
      for (int i = 0; i < 80; ++i) Poi(random() % 24, random() % 24, i % 2 ? "mud" : "thorn");
    const std::string members = std::string("<String name=\"HeuristicType\">") + g.heuristic + "</String>";
    const std::string cost = g.costs ? "<Component type=\"Type_Cost\"><Type name=\"mud\">2.5</Type>"
                                       "<Type name=\"thorn\">0.75</Type></Component>"
                                     : "";
    OC::Pathfinder* walker = Walker("Walker", 0, 0, members, cost);
    for (int pair = 0; pair < 12; ++pair) {
      mrl::Uint32 cells[4];
      // Four values are drawn, the column and row of start and goal, until both cells are free;
      // the two cells may be the same.
      do {
        for (mrl::Uint32& cell : cells) cell = random() % 24;
      } while (blocked[cells[1] * 24 + cells[0]] || blocked[cells[3] * 24 + cells[2]]);
      MoveTo(*walker, Centre(cells[0], cells[1]));
      // With the offset, the path must end at the exact goal rather than at the cell centre.
      const mrl::Vector3f goal = Centre(cells[2], cells[3]) + mrl::Vector3f(0.1f, 0, 0.2f);
      const mrl::Uint32 status = Request(*walker, goal);
      // The plain search uses the same heuristic, looked up by name in the Pathfinder's table,
      // together with the walker's own cost component.
      ReferencePathSearch reference(Grid(), &PathRequest::IsBlocked, OC::Pathfinder::Heuristics().at(g.heuristic),
                                    walker->GetCost());
      const auto expected = reference.Run(*Grid().GetNode(cells[0], cells[1]), *Grid().GetNode(cells[2], cells[3]), goal);
      ++compared;
      const std::string label = "grid " + std::to_string(g.seed) + " pair " + std::to_string(pair);
      // An unreachable goal must show as not found from the manager, and the plain search then has
      // no path to compare.
      if (!expected.found) {
        EXPECT_EQ(status, PathNotFound) << label;
        continue;
      }
      ++withPath;
      // The plain search also says whether the answer should be a straight shortcut.
      EXPECT_EQ(status, expected.straight ? PathStraight : PathSearched) << label;
      EXPECT_EQ(walker->GetPath(), expected.path) << label << "\n manager: " << PointsText(walker->GetPath())
                                                  << "\n plain:   " << PointsText(expected.path);
    }
  }
  // Five grids of twelve pairs each make sixty comparisons.
  EXPECT_EQ(compared, 60);
  // More than half of the pairs must have a path, so most comparisons check a real path.
  EXPECT_GT(withPath, 30);
}

TEST_F(PathManagerTest, EveryKindOfChangeInTheGridIsSeenByTheNextRequest) {
  // A walled box with a pillar: the walker in (7, 8) goes to (9, 8) over row
  // 7 or row 9. The subject is whatever stands in (8, 7); mud lies in (8, 9).
  // Each change must move the next request's answer to that of a search
  // that asks the grid itself.
  struct Scene {
    // The walker whose requests are checked.
    OC::Pathfinder* walker = nullptr;
    // The object each case changes; it stays null in cases whose change places something new.
    mrl::Object* subject = nullptr;
  };
  struct Case {
    const char* label;
    std::function<mrl::Object*()> setup;
    std::function<void(Scene&)> change;
  };
  const auto door = [](Scene& scene) { return scene.subject->GetComponents().Get<OC::Type_Door>(); };
  const auto moveTo = [](mrl::Object* object, const mrl::Vector3f& position) {
    object->GetComponents().Get<OC::Transform>()->mPosition = position;
    Grid().Update();  // the level manager re-files moving grid objects once a frame
  };
  const auto destroy = [](Scene& scene) { mrl::ObjectManager::Instance().Destroy(scene.subject); };
  // Each change moves (8, 7) between blocked, free and costed, so the path switches between row 7
  // and the mud in row 9, or its cost changes. For example, bog at 20 sends the walker through the
  // mud at 10, and lowering bog to 5 sends it along row 7.
  const Case cases[] = {
      {"a closed door opened", [&] { return Door(8, 7, false); }, [&](Scene& s) { door(s)->SetOpen(true); }},
      {"an open door closed", [&] { return Door(8, 7, true); }, [&](Scene& s) { door(s)->SetOpen(false); }},
      {"a wall destroyed", [&] { return Wall(8, 7); }, destroy},
      {"a wall tag removed", [&] { return Wall(8, 7); },
       [](Scene& s) { s.subject->GetComponents().Remove<OC::Type_Wall>(); }},
      {"a wall tag added", [&] { return Place(8, 7, ""); },
       [](Scene& s) { s.subject->GetComponents().Add<OC::Type_Wall>(); }},
      {"a wall placed", [] { return nullptr; }, [&](Scene&) { Wall(8, 7); }},
      {"a wall moved in", [&] { return Wall(2, 2); }, [&](Scene& s) { moveTo(s.subject, Centre(8, 7)); }},
      {"a wall moved out", [&] { return Wall(8, 7); }, [&](Scene& s) { moveTo(s.subject, Centre(2, 2)); }},
      {"a point's type changed", [&] { return Poi(8, 7, "tar"); },
       [](Scene& s) { s.subject->GetComponents().Get<OC::Type_POI>()->SetType("sand"); }},
      {"a cost changed", [&] { return Poi(8, 7, "bog"); }, [](Scene& s) { s.walker->GetCost()->mCosts["bog"] = 5; }},
      {"a point placed", [] { return nullptr; }, [&](Scene&) { Poi(8, 7, "tar"); }},
      {"a point removed", [&] { return Poi(8, 7, "tar"); }, destroy},
      // The same number of cells over a quarter of the ground: every object
      // lands in another cell.
      {"a new level's grid", [] { return nullptr; }, [](Scene&) { Grid().Create(16, 16, 0.5f); }},
  };
  // For this walker mud costs 10, bog 20 and tar 40, so bog or tar in (8, 7) makes row 9 the
  // cheaper route.
  const std::string cost =
      "<Component type=\"Type_Cost\"><Type name=\"mud\">10</Type><Type name=\"bog\">20</Type>"
      "<Type name=\"tar\">40</Type></Component>";
  for (const Case& c : cases) {
    // Every case starts with no objects on a fresh 16 by 16 grid, which undoes the previous case's
    // changes, the half-size grid included.
    mrl::ObjectManager::Instance().DestroyAll();
    SetGridSize(16, 16);
    // The box takes rows 6 to 10 and columns 6 to 10, with its pillar in (8, 8).
    Build({"", "", "", "", "", "", "      #####", "      #...#", "      #.#.#", "      #...#", "      #####"});
    Poi(8, 9, "mud");
    Scene scene;
    // The subject is made before the walker.
    scene.subject = c.setup();
    scene.walker = Walker("Walker", 7, 8, "", cost);
    ASSERT_NE(scene.walker->GetCost(), nullptr);
    // Start and goal are kept as positions, not cells, so after the new grid they fall into
    // whichever cells now hold them.
    const mrl::Vector3f start = Centre(7, 8);
    const mrl::Vector3f goal = Centre(9, 8);
    // The manager's answer, held to the plain search's.
    const auto answer = [&](const char* when) {
      const mrl::Uint32 status = Request(*scene.walker, goal);
      ReferencePathSearch reference(Grid(), &PathRequest::IsBlocked, &PathRequest::Cardinal, scene.walker->GetCost());
      // NodeAt finds the cells in the grid as it now stands; GetNode with the old column and row
      // would name a different place once the squares are half as wide.
      const auto expected =
          reference.Run(*PathRequest::NodeAt(Grid(), start), *PathRequest::NodeAt(Grid(), goal), goal);
      EXPECT_EQ(status, expected.found ? PathSearched : PathNotFound) << c.label << ", " << when;
      if (expected.found) {
        EXPECT_EQ(scene.walker->GetPath(), expected.path) << c.label << ", " << when << "\n manager: "
                                                          << PointsText(scene.walker->GetPath())
                                                          << "\n plain:   " << PointsText(expected.path);
      }
      return std::make_pair(status, scene.walker->GetPath());
    };
    const auto before = answer("before");
    c.change(scene);
    const auto after = answer("after");
    // Status and path together must differ; otherwise the case shows nothing about whether the
    // change was seen.
    EXPECT_NE(before, after) << c.label << ": the change makes no difference to the path";
  }
}

TEST_F(PathManagerTest, TheNodePoolGrowsByBlocksAndIsReusedAfterwards) {
  // The grid has 1600 cells, and a Dijkstra search to the far corner expands all of them.
  SetGridSize(40, 40);
  OC::Pathfinder* walker = Walker("Walker", 0, 0, "<String name=\"HeuristicType\">Dijkstra</String>");
  EXPECT_EQ(Request(*walker, Centre(39, 39)), PathSearched);
  const mrl::Uint32 blocks = mManager->GetBlockCount();
  EXPECT_GE(blocks, 3u) << "a search of the whole grid needs more than 1000 nodes";
  EXPECT_EQ(Request(*walker, Centre(39, 38)), PathSearched);
  // The second search, almost as large, runs on the pool's existing blocks without adding any.
  EXPECT_EQ(mManager->GetBlockCount(), blocks);
}

// ---- handlers that act on the manager from inside its calls

class Reaction {
 public:
  // The four kinds of action a handler takes on the manager or on its own walker from inside an
  // event.
  enum Kind { RequestAgain, Cancel, Destroy, SearchNow };
  Reaction(PathManager& manager, OC::Pathfinder& pathfinder, Kind kind)
      : mManager(manager), mPathfinder(pathfinder), mKind(kind) {}
  // Act counts each call first, then carries out the action its kind names.
  void Act() {
    ++mCalls;
    switch (mKind) {
      case RequestAgain: mPathfinder.RequestPath(mGoal); break;
      case Cancel: mPathfinder.CancelCurrentPath(); break;
      case Destroy: mrl::ObjectManager::Instance().Destroy(mPathfinder.GetObject()); break;
      // The two points are Centre(0, 0) and Centre(14, 13) of the 16-square grid, by the rule of
      // index plus 0.5 minus 8.
      case SearchNow: mFound = mManager.FindPathNow(mrl::Vector3f(-7.5f, 0, -7.5f), mrl::Vector3f(6.5f, 0, 5.5f)); break;
    }
  }
  // OnPathReturned passes the goal; this adapter drops it, so the same Act serves every event.
  void OnReturned(const mrl::Vector3f&) { Act(); }

  PathManager& mManager;
  OC::Pathfinder& mPathfinder;
  Kind mKind;
  mrl::Vector3f mGoal;
  int mCalls = 0;
  // Holds FindPathNow's answer in the SearchNow kind.
  std::vector<mrl::Vector3f> mFound;
};

TEST_F(PathManagerTest, AHandlerThatAsksAgainOnEveryAnswerWaitsForTheNextUpdate) {
  OC::Pathfinder* walker = Walker("Walker", 1, 1);
  Reaction again(*mManager, *walker, Reaction::RequestAgain);
  again.mGoal = Centre(1, 5);
  // The handler is attached to both answers, so each answer asks again.
  walker->OnPathReturned.Add<Reaction, &Reaction::OnReturned>(&again);
  walker->OnNoPath.Add<Reaction, &Reaction::Act>(&again);
  walker->RequestPath(again.mGoal);
  Tick();
  // Only one call after one update: the request made inside the answer waits for the next update
  // instead of being served in the same one.
  EXPECT_EQ(again.mCalls, 1);
  Tick(3);
  // Three more updates give three more answers, one per update.
  EXPECT_EQ(again.mCalls, 4);
  // The request made in the last answer is waiting in the queue.
  EXPECT_EQ(mManager->GetQueueSize(), 1u);
  // A goal off the grid is refused within the request call, so a handler
  // that asks again on each refusal nests; the nesting is cut short.
  again.mGoal = mrl::Vector3f(500, 0, 0);
  LogCapture log;
  Tick();
  // The fifth call answers the queued request; each of the kMaxNestedRequests further calls comes
  // from a refusal nested inside the call before it.
  EXPECT_EQ(again.mCalls, 5 + int(OC::Pathfinder::kMaxNestedRequests));
  EXPECT_EQ(log.Matching("deep inside its own path events is refused").size(), 1u);
  EXPECT_EQ(walker->GetStatus(), PathRefused);
  // After the last nested refusal, nothing is left in the queue.
  EXPECT_EQ(mManager->GetQueueSize(), 0u);
  // The handlers are removed before the Reaction goes out of scope, because the walker outlives it
  // in the fixture.
  walker->OnNoPath.Remove<Reaction, &Reaction::Act>(&again);
  walker->OnPathReturned.Remove<Reaction, &Reaction::OnReturned>(&again);
}

TEST_F(PathManagerTest, HandlersMayCancelSearchAtOnceOrDestroyTheirObject) {
  // The walls in row 7 make the (4, 12) goals a real search, and the closed door in (6, 2) makes
  // its goals fail.
  Build({"", "", "", "", "", "", "", "..#####", "", "", "", "", "", "", "", ""});
  Door(6, 2, false);
  struct Case {
    const char* label;
    Reaction::Kind kind;
    const char* event;
    mrl::Vector3f goal;
  };
  const Case cases[] = {
      {"destroy on returned", Reaction::Destroy, "returned", Centre(4, 12)},
      {"destroy on requested", Reaction::Destroy, "requested", Centre(4, 12)},
      {"destroy on no path", Reaction::Destroy, "nopath", Centre(6, 2)},
      {"destroy on approximated", Reaction::Destroy, "approximated", Centre(6, 2)},
      {"cancel on approximated", Reaction::Cancel, "approximated", Centre(6, 2)},
      {"search now on returned", Reaction::SearchNow, "returned", Centre(4, 12)},
      {"search now on approximated", Reaction::SearchNow, "approximated", Centre(6, 2)},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string event = c.event;
    // Only the approximated cases turn on ApproximatePaths, so in the no-path case the request
    // fails without approximation.
    const bool approximate = event == "approximated";
    OC::Pathfinder* walker = Walker("Walker" + std::to_string(index++), 1, 2,
                                    approximate ? "<Boolean name=\"ApproximatePaths\">true</Boolean>" : "");
    // index has already been incremented, so Other carries the same number as its Walker.
    OC::Pathfinder* other = Walker("Other" + std::to_string(index), 1, 3);
    Reaction reaction(*mManager, *walker, c.kind);
    // Only the one event each case names gets the handler.
    if (event == "returned") walker->OnPathReturned.Add<Reaction, &Reaction::OnReturned>(&reaction);
    if (event == "requested") walker->OnPathRequested.Add<Reaction, &Reaction::Act>(&reaction);
    if (event == "nopath") walker->OnNoPath.Add<Reaction, &Reaction::Act>(&reaction);
    if (event == "approximated") walker->OnPathApproximated.Add<Reaction, &Reaction::Act>(&reaction);
    walker->RequestPath(c.goal);
    // A second walker's request must still be answered, whatever the handler did.
    other->RequestPath(Centre(4, 12));
    ASSERT_TRUE(RunToEnd()) << c.label;
    // Exactly one call means the handler was not called again after it cancelled, destroyed or
    // searched.
    EXPECT_EQ(reaction.mCalls, 1) << c.label;
    EXPECT_EQ(other->GetStatus(), PathSearched) << c.label << ": the manager goes on";
    if (c.kind == Reaction::SearchNow) {
      EXPECT_FALSE(reaction.mFound.empty()) << c.label;
      EXPECT_EQ(walker->GetStatus(), PathSearched) << c.label;
    }
    if (c.kind == Reaction::Cancel) {
      EXPECT_EQ(walker->GetStatus(), PathCancelled) << c.label;
    }
    // The destroyed walker is looked up by index - 1, the number it was made with; in the other
    // kinds the walker is destroyed here, so the next case starts without it.
    if (c.kind == Reaction::Destroy)
      EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("Walker" + std::to_string(index - 1))), nullptr);
    else
      mrl::ObjectManager::Instance().Destroy(walker->GetObject());
    mrl::ObjectManager::Instance().Destroy(other->GetObject());
    // With both walkers gone, the manager's current request names neither of them.
    EXPECT_EQ(mManager->GetCurrentRequest().mOwner, nullptr) << c.label;
  }
}

TEST_F(PathManagerTest, AWalkerDestroyedWhileQueuedOrSearchingIsForgotten) {
  // The searching walker is left with its search running.
  StartSlowSearch("Searching");
  OC::Pathfinder* queued = Walker("Queued", 1, 2);
  OC::Pathfinder* last = Walker("Last", 1, 3);
  queued->RequestPath(Centre(4, 12));
  last->RequestPath(Centre(5, 12));
  // Destroying the searching walker ends its search and leaves the manager idle; destroying the
  // queued one removes its entry, so only Last's remains.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Searching"));
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Queued"));
  EXPECT_EQ(mManager->GetState(), Idle);
  EXPECT_EQ(mManager->GetQueueSize(), 1u);
  EXPECT_TRUE(RunToEnd());
  EXPECT_EQ(last->GetStatus(), PathSearched);
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Last"));
  EXPECT_EQ(mManager->GetCurrentRequest().mOwner, nullptr) << "the finished request's owner is forgotten too";
}

TEST_F(PathManagerTest, ALevelLoadDuringASearchEndsItWithoutAPath) {
  // A search is left running, and a second walker waits in the queue with a goal at (14, 14).
  OC::Pathfinder* walker = StartSlowSearch("Walker");
  PathEventRecorder events(*walker);
  OC::Pathfinder* waiting = Walker("Waiting", 1, 2);
  waiting->RequestPath(Centre(14, 14));
  // A new 12 by 12 grid replaces the old one while the search is running.
  SetGridSize(12, 12);  // the next level's grid: the waiting goal is off it now
  // One update ends the running search with no path and takes the waiting request, which is
  // refused because column and row 14 are beyond 12.
  Tick();
  EXPECT_EQ(events.Joined(), "nopath");
  EXPECT_EQ(walker->GetStatus(), PathNone);
  EXPECT_EQ(waiting->GetStatus(), PathRefused);
  // After that single update the manager is idle again.
  EXPECT_EQ(mManager->GetState(), Idle);
}

}  // namespace
}  // namespace tvk::test
