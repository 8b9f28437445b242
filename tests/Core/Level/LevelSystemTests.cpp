/*
 * Exercises LevelSystem, a grid that files grid objects into square cells by their x and z, using
 * a fixture that holds a 4 x 4 grid of unit squares. The fixture places test objects, adds them to
 * the grid and removes them all again on teardown. Walls are objects whose owner carries a
 * Type_Wall component. The tests cover neighbour order, the position-to-cell rules at the edges,
 * area queries, refiling of moving objects on Update, limits on sizes, huge and non-finite floats,
 * the script bindings and the log of touched cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "../../ObjectComponents/ComponentFixture.h"
#include "Core/LevelGridObject.h"
#include "Core/LevelSystem.h"
#include "ObjectComponents/Type_Wall.h"

namespace tvk::test {
namespace {

// A grid object standing in for the grid-object component: a position the
// test moves and an owner the occupancy tests look at.
struct TestGridObject : LevelGridObject {
  // The grid reads the position through mPosition. Pointing it at this object's own member lets a
  // test move the object just by writing position. The moves flag sets mGridUpdate, which decides
  // whether Update refiles the object.
  explicit TestGridObject(mrl::Vector3<float> at, mrl::Object* owner = nullptr, bool moves = false) {
    position = at;
    mPosition = &position;
    mOwner = owner;
    mGridUpdate = moves;
  }
  mrl::Vector3<float> position;
};

// Serves as the wall test passed to GetOpenNeighbors: an object counts as a wall when it holds a
// Type_Wall component.
bool IsWall(mrl::Object* object) { return object->GetComponents().Get<OC::Type_Wall>() != nullptr; }

using Cells = std::vector<std::pair<mrl::Uint32, mrl::Uint32>>;

// Reduces nodes to (column, row) pairs so that failures print as readable cells.
Cells CellsOf(const std::vector<LevelGridNode*>& nodes) {
  Cells cells;
  for (const LevelGridNode* node : nodes) cells.emplace_back(node->mColumn, node->mRow);
  return cells;
}

class LevelSystemTest : public ComponentFixture {
 protected:
  // A 4 x 4 grid of unit squares: origin 2, cell (c, r) centred at (c - 1.5, r - 1.5).
  void SetUp() override {
    ComponentFixture::SetUp();
    mGrid.Create(4, 4, 1.0f);
  }
  void TearDown() override {
    // Objects are taken off the grid before their owning pointers free them. mObjects is destroyed
    // before mGrid, so without this the grid would hold pointers to freed objects.
    for (auto& object : mObjects) mGrid.RemoveGridObject(object.get());
    mObjects.clear();
    ComponentFixture::TearDown();
  }
  static mrl::Vector3<float> CentreOf(int column, int row) {
    return {static_cast<float>(column) - 1.5f, 0.0f, static_cast<float>(row) - 1.5f};
  }
  // The fixture keeps ownership of the object; the grid is only given the raw pointer.
  TestGridObject* Place(mrl::Vector3<float> at, mrl::Object* owner = nullptr, bool moves = false) {
    mObjects.push_back(std::make_unique<TestGridObject>(at, owner, moves));
    mGrid.AddGridObject(mObjects.back().get());
    return mObjects.back().get();
  }
  void PlaceWall(int column, int row) {
    // One counter is shared by every test, so each wall object gets a distinct name.
    static int count = 0;
    mrl::Object* wall = Make("Wall" + std::to_string(++count), "<Object><Component type=\"Type_Wall\"/></Object>");
    ASSERT_NE(wall, nullptr);
    Place(CentreOf(column, row), wall);
  }

  LevelSystem mGrid;
  std::vector<std::unique_ptr<TestGridObject>> mObjects;
};

TEST_F(LevelSystemTest, NeighboursComeInTheirOrderAndDiagonalsNeedBothSidesOpen) {
  struct Case {
    const char* what;
    mrl::Uint32 column, row;
    Cells walls;
    Cells expected;
  };
  // Neighbours come left, then right, then the row above (straight, left, right), then the row
  // below in the same order. A diagonal is listed only when both straight cells beside it are
  // open, so a wall at (0, 1) drops (0, 0) and (0, 2).
  const std::vector<Case> cases = {
      {"open middle cell", 1, 1, {}, {{0, 1}, {2, 1}, {1, 0}, {0, 0}, {2, 0}, {1, 2}, {0, 2}, {2, 2}}},
      {"corner cell", 0, 0, {}, {{1, 0}, {0, 1}, {1, 1}}},
      {"far corner", 3, 3, {}, {{2, 3}, {3, 2}, {2, 2}}},
      {"wall on the left hides both left diagonals", 1, 1, {{0, 1}}, {{2, 1}, {1, 0}, {2, 0}, {1, 2}, {2, 2}}},
      {"wall above hides its row's diagonals", 1, 1, {{1, 0}}, {{0, 1}, {2, 1}, {1, 2}, {0, 2}, {2, 2}}},
      {"wall on a diagonal", 1, 1, {{2, 2}}, {{0, 1}, {2, 1}, {1, 0}, {0, 0}, {2, 0}, {1, 2}, {0, 2}}},
      {"outside the grid", 4, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Walls from the previous case are taken away first, so each case sees only its own.
    for (auto& object : mObjects) mGrid.RemoveGridObject(object.get());
    mObjects.clear();
    for (const auto& [column, row] : c.walls) PlaceWall(static_cast<int>(column), static_cast<int>(row));
    EXPECT_EQ(CellsOf(mGrid.GetOpenNeighbors(c.column, c.row, &IsWall)), c.expected);
  }
  // Without a test every cell is open, walls included.
  EXPECT_EQ(mGrid.GetOpenNeighbors(1, 1, nullptr).size(), 8u);
}

TEST_F(LevelSystemTest, PositionsMapToCellsWithTheEdgeRules) {
  struct Case {
    const char* what;
    mrl::Vector3<float> position;
    bool inGrid;
    int column, row;  // of GetGridXY when in the grid
    bool cellAtFound;  // whether GetCellAt finds a real cell (the object placed in (0,0))
  };
  Place(CentreOf(0, 0));
  // The grid runs from -2 to 2 on x and z and is half-open: -2 falls in cell 0, but 2 lies
  // outside. At the near edge GetCellAt is more lenient than GetGridXY. At -2.5, half a square
  // before the edge, it still returns the object in (0, 0), while -3.0, a full square before,
  // returns nothing.
  const std::vector<Case> cases = {
      {"near corner", {-2.0f, 0.0f, -2.0f}, true, 0, 0, true},
      {"height ignored", {-1.5f, 99.0f, -1.5f}, true, 0, 0, true},
      {"far edge is outside", {2.0f, 0.0f, 0.0f}, false, 0, 0, false},
      {"just before the near edge", {-2.5f, 0.0f, -2.5f}, false, 0, 0, true},
      {"a square before the near edge", {-3.0f, 0.0f, -1.5f}, false, 0, 0, false},
      {"last cell", {1.99f, 0.0f, 1.99f}, true, 3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mrl::Vector2<int> cell{-1, -1};
    EXPECT_EQ(mGrid.GetGridXY(c.position, cell), c.inGrid);
    if (c.inGrid) {
      EXPECT_EQ(std::make_pair(cell.x, cell.y), std::make_pair(c.column, c.row));
    }
    EXPECT_EQ(mGrid.GetCellAt(c.position).size(), c.cellAtFound ? 1u : 0u);
  }
  EXPECT_TRUE(mGrid.GetCell(4, 0).empty());
  EXPECT_TRUE(mGrid.IsWithinLevel({1.9f, 0.0f, -1.9f}));
  EXPECT_FALSE(mGrid.IsWithinLevel({2.0f, 0.0f, 0.0f}));
}

TEST_F(LevelSystemTest, AreaQueriesClampIntoTheGrid) {
  TestGridObject* a = Place(CentreOf(0, 0));
  TestGridObject* b = Place(CentreOf(3, 0));
  TestGridObject* c = Place(CentreOf(1, 2));
  // Corners may come in any order, and each is clamped into the grid. 0.9 + 2 = 2.9 gives index 2
  // and -5 clamps to 0, so rows and columns 0 to 2 are searched. That takes a at (0, 0) and c at
  // (1, 2), but not b in column 3.
  EXPECT_EQ(mGrid.GetObjectsInArea({0.9f, 0.0f, 0.9f}, {-5.0f, 0.0f, -5.0f}), (LevelSystem::ObjectSet{a, c}));
  // Both corners beyond the right edge: the last column.
  EXPECT_EQ(mGrid.GetObjectsInArea({9.0f, 0.0f, -9.0f}, {8.0f, 0.0f, 9.0f}), (LevelSystem::ObjectSet{b}));
  // Just before the near edge counts as the first column and row.
  EXPECT_EQ(mGrid.GetObjectsInArea({-2.5f, 0.0f, -2.5f}, {-2.5f, 0.0f, -2.5f}), (LevelSystem::ObjectSet{a}));
}

TEST_F(LevelSystemTest, MovingObjectsFollowTheirPositionAndOthersStay) {
  TestGridObject* moving = Place(CentreOf(0, 0), nullptr, true);
  TestGridObject* still = Place(CentreOf(0, 0));
  // Both positions change, but Update refiles only the object marked as moving; the other stays in
  // the cell it was added to.
  moving->position = CentreOf(2, 3);
  still->position = CentreOf(2, 3);
  mGrid.Update();
  EXPECT_EQ(mGrid.GetCell(2, 3), (LevelSystem::Cell{moving}));
  EXPECT_EQ(mGrid.GetCell(0, 0), (LevelSystem::Cell{still}));
  // A new grid size keeps the objects and files them again.
  mGrid.Create(8, 8, 1.0f);
  // With origin 4, the old centre x 0.5, z 1.5 gives 4.5 -> column 4 and 5.5 -> row 5. Both
  // objects now stand there, so both are filed together.
  EXPECT_EQ(mGrid.GetCell(4, 5).size(), 2u);
  // The centre of (6, 7) is 6 - 4 + 0.5 = 2.5 and 7 - 4 + 0.5 = 3.5.
  EXPECT_EQ(mGrid.GetNode(6, 7)->mCentre, (mrl::Vector3<float>{2.5f, 0.0f, 3.5f}));
}

TEST_F(LevelSystemTest, RemovalLeavesNothingBehindEvenAfterTheFlagChanged) {
  TestGridObject* moving = Place(CentreOf(1, 1), nullptr, true);
  TestGridObject* still = Place(CentreOf(1, 1), nullptr, false);
  // The flags are swapped after adding. The expectations below show that removal does not go by
  // the current flag: both the moving list and the cell end up empty.
  moving->mGridUpdate = false;
  still->mGridUpdate = true;
  mGrid.RemoveGridObject(moving);
  mGrid.RemoveGridObject(still);
  EXPECT_EQ(mGrid.GetMovingCount(), 0u);
  EXPECT_TRUE(mGrid.GetGridObjects().empty());
  EXPECT_TRUE(mGrid.GetCell(1, 1).empty());
  mGrid.Update();  // would touch the removed object if it were still listed
}

TEST_F(LevelSystemTest, ClosestOpenNeighbourSkipsWallsAndPrefersTheEarlierOnTies) {
  mrl::Vector3<float> found;
  // From the centre of (1, 1) all four straight neighbours are equally near: (1, 0) comes first.
  ASSERT_TRUE(mGrid.GetClosestOpenNeighborPos(CentreOf(1, 1), found));
  EXPECT_EQ(found, CentreOf(1, 0));
  PlaceWall(1, 0);
  // With (1, 0) walled, (2, 1) is the one chosen from the three straight neighbours still open at
  // distance 1.
  ASSERT_TRUE(mGrid.GetClosestOpenNeighborPos(CentreOf(1, 1), found));
  EXPECT_EQ(found, CentreOf(2, 1));
  // The walled cell reports as blocked even though no wall test is passed in.
  EXPECT_TRUE(mGrid.IsPositionBlocked(CentreOf(1, 0)));
  // x 5 lies outside the grid, so no neighbour is found.
  EXPECT_FALSE(mGrid.GetClosestOpenNeighborPos({5.0f, 0.0f, 0.0f}, found));
}

TEST_F(LevelSystemTest, SnapPutsPositionsOnCellCentresInsideTheGrid) {
  mrl::Vector3<float> position{0.2f, 7.0f, -9.0f};
  // x 0.2 + 2 = 2.2 gives column 2, centre 0.5. z -9 clamps to row 0, centre -1.5. y is left as it
  // was.
  mGrid.SnapToCellCenter(position);
  EXPECT_EQ(position, (mrl::Vector3<float>{0.5f, 7.0f, -1.5f}));
  position = {9.0f, 0.0f, 1.99f};
  mGrid.SnapToCellCenter(position);
  // x 9 clamps to column 3, and z 1.99 + 2 = 3.99 gives row 3; both centre at 1.5.
  EXPECT_EQ(position, (mrl::Vector3<float>{1.5f, 0.0f, 1.5f}));
}

// A NaN would pass the clamps and become an integer: such corners and
// positions are refused, infinities with them.
TEST_F(LevelSystemTest, NonFiniteCornersAndPositionsAreRefused) {
  Place(CentreOf(0, 0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const mrl::Vector3<float> inside = CentreOf(1, 1);
  for (const float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    for (const mrl::Vector3<float>& corner : {mrl::Vector3<float>{bad, 0.0f, 0.0f}, {0.0f, 0.0f, bad}}) {
      // A non-finite corner in either argument empties the result, even when the other corner lies
      // inside.
      EXPECT_TRUE(mGrid.GetObjectsInArea(corner, inside).empty());
      EXPECT_TRUE(mGrid.GetObjectsInArea(inside, corner).empty());
      mrl::Vector3<float> position = corner;
      // Snap refuses and leaves the position untouched. NaN is checked with isnan because it never
      // compares equal, while infinities are compared exactly.
      EXPECT_FALSE(mGrid.SnapToCellCenter(position));
      EXPECT_EQ(std::isnan(position.x), std::isnan(corner.x));
      EXPECT_EQ(std::isnan(position.z), std::isnan(corner.z));
      if (!std::isnan(bad)) {
        EXPECT_EQ(position, corner);
      }
    }
  }
  // A finite corner far outside still clamps to the edge.
  EXPECT_EQ(mGrid.GetObjectsInArea({-1e30f, 0.0f, -1e30f}, inside).size(), 1u);
}

TEST(LevelGridSize, ALimitOnCellsRefusesHugeGridsInAnyShape) {
  // The limit is on the cell count, 1024 * 1024 = 1048576, and not on either side. So a 1 x
  // 1048576 strip is allowed, while one cell more in any shape is not. Sides whose product
  // overflows 32 bits, such as 4000000000 x 32, are still refused, and so is a zero side.
  const std::vector<std::tuple<mrl::Uint32, mrl::Uint32, bool>> cases = {
      {1024, 1024, true},  {1, 1048576, true},   {1048576, 1, true},     {1025, 1024, false},
      {1048577, 1, false}, {4000000000u, 32, false}, {4294967295u, 4294967295u, false},
      {0, 5, false},       {5, 0, false},        {24, 24, true},
  };
  for (const auto& [width, height, allowed] : cases)
    EXPECT_EQ(LevelSystem::IsSizeAllowed(width, height), allowed) << width << " x " << height;
  // Create refuses the same sizes and keeps the grid it has.
  LevelSystem grid;
  // A default grid is 32 wide, and the failed Create leaves it that way.
  EXPECT_FALSE(grid.Create(4000000000u, 32, 1.0f));
  EXPECT_EQ(grid.GetWidth(), 32u);
  EXPECT_TRUE(grid.Create(6, 2, 1.0f));
  EXPECT_EQ(grid.GetHeight(), 2u);
}

// A square size the grid cannot hold is refused as a size is: at 3e38 a
// side of 32 squares was infinite, and so was every cell index taken from
// it. At the limits every size and centre the grid derives stays finite.
TEST(LevelGridSize, SquareSizesOutsideTheLimitsAreRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  // Square sizes that are too large, non-finite, zero, negative or too small are all refused. Each
  // failed Create keeps the default square of 1 and the origin of 16, half of 32 squares.
  for (const float bad : {3.0e38f, 1025.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f,
                          0.0004f}) {
    SCOPED_TRACE(bad);
    LevelSystem grid;
    EXPECT_FALSE(LevelSystem::IsSquareSizeAllowed(bad));
    EXPECT_FALSE(grid.Create(32, 32, bad));
    EXPECT_EQ(grid.GetSquareSize(), 1.0f);
    EXPECT_EQ(grid.GetOriginX(), 16.0f);
  }
  LevelSystem grid;
  // The origin is half the side: 4096 * 1024 / 2 = 2097152, which puts sMaxSquareSize at 1024.
  ASSERT_TRUE(grid.Create(4096, 1, LevelSystem::sMaxSquareSize));
  EXPECT_EQ(grid.GetOriginX(), 2097152.0f);
  mrl::Vector3<float> far{std::numeric_limits<float>::max(), 0.0f, std::numeric_limits<float>::lowest()};
  ASSERT_TRUE(grid.SnapToCellCenter(far));
  // x at float max clamps to column 4095, centred at 2097152 - 512. The lowest z clamps to the
  // only row, whose centre is 0.
  EXPECT_EQ(far, (mrl::Vector3<float>{2097152.0f - 512.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(grid.Create(1, 1, LevelSystem::sMinSquareSize));
  EXPECT_EQ(grid.GetNode(0, 0)->mCentre, (mrl::Vector3<float>{0.0f, 0.0f, 0.0f}));
}

// Any float gives a cell index: NaN and what lies before the grid the
// first, infinity and what lies past it the last; no cast of an
// out-of-range float.
TEST(LevelGridCellIndex, EveryFloatGivesAnIndexWithinTheGrid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  struct Case {
    float coordinate, squareSize;
    mrl::Uint32 last, expected;
  };
  // The coordinate is divided by the square size and the result kept between 0 and last: 7.0 / 2.0
  // = 3.5 gives 3. NaN and anything below zero give 0. Infinity and anything past last give last,
  // including quotients such as 3e38 / 1e-30 that overflow to infinity. A square size that is
  // zero, negative, NaN or infinite gives 0 whatever the coordinate. 5e9 exceeds 0xFFFFFFFF and
  // clamps to it.
  const std::vector<Case> cases = {
      {2.5f, 1.0f, 3, 2},       {3.99f, 1.0f, 3, 3},      {7.0f, 2.0f, 9, 3},      {-0.5f, 1.0f, 3, 0},
      {nan, 1.0f, 3, 0},        {inf, 1.0f, 3, 3},        {-inf, 1.0f, 3, 0},      {max, 1.0f, 3, 3},
      {-max, 1.0f, 3, 0},       {1e30f, 0.00048828125f, 3, 3},                   {3e38f, 1e-30f, 3, 3},
      {5e9f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu},               {2.0f, 0.0f, 3, 0},      {2.0f, nan, 3, 0},
      {2.0f, -1.0f, 3, 0},      {2.0f, inf, 3, 0},        {inf, inf, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelSystem::ClampedCellIndex(c.coordinate, c.squareSize, c.last), c.expected)
        << c.coordinate << " / " << c.squareSize << " up to " << c.last;
}

TEST_F(LevelSystemTest, HugeAndNonFinitePositionsFindNoCellOrTheEdgeOne) {
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  TestGridObject* corner = Place(CentreOf(3, 0));
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, max, -max, 3e38f}) {
    SCOPED_TRACE(bad);
    mrl::Vector2<int> cell;
    // GetGridXY refuses each such value in either coordinate, and IsPositionBlocked reports no
    // block. Below, Snap and the area query clamp the finite extremes to (3, 0), where the corner
    // object sits.
    EXPECT_FALSE(mGrid.GetGridXY({bad, 0.0f, 0.0f}, cell));
    EXPECT_FALSE(mGrid.GetGridXY({0.0f, 0.0f, bad}, cell));
    EXPECT_TRUE(mGrid.GetCellAt({bad, 0.0f, bad}).empty());
    EXPECT_FALSE(mGrid.IsPositionBlocked({bad, 0.0f, bad}));
  }
  mrl::Vector3<float> position{max, 0.0f, -max};
  ASSERT_TRUE(mGrid.SnapToCellCenter(position));
  EXPECT_EQ(position, CentreOf(3, 0));
  EXPECT_EQ(mGrid.GetObjectsInArea({max, 0.0f, -max}, {3e38f, 0.0f, -3e38f}), (LevelSystem::ObjectSet{corner}));
}

TEST_F(LevelSystemTest, ScriptsReachTheGridQueries) {
  // Binds the fixture's grid to a root slot so that the script can call its queries.
  bind::Table::Root(VM()).SetValue("_grid", &mGrid);
  ASSERT_TRUE(RunScript(R"(
    function v(x, z) { local p = mrl.Vector3f(); p.X = x; p.Z = z; return p; }
    local cell = mrl.Vector2i();
    local open = mrl.Vector3f();
    _list <- [_grid.GetGridXY(v(1.5, -1.5), cell), cell.X, cell.Y,
              _grid.checkvalid(v(40, 0)), _grid.ispositionblocked(v(0, 0)),
              _grid.GetClosestOpenNeighborPos(v(0.5, 0.5), open), open.Z];
  )"));
  // (1.5, -1.5) is cell (3, 0). x 40 is outside, so checkvalid fails. No walls are placed, so (0,
  // 0) is not blocked. From (0.5, 0.5), the centre of (2, 2), the chosen neighbour has z -0.5,
  // which is row 1.
  EXPECT_EQ(JoinArray("_list"), "true,3,0,false,false,true,-0.5");
  // Removes both slots this test set on the root table.
  bind::Table::Root(VM()).DeleteSlot("_grid");
  bind::Table::Root(VM()).DeleteSlot("_list");
}

TEST_F(LevelSystemTest, TheChangeLogNotesEachCellAnObjectEntersLeavesOrChangesIn) {
  using Noted = std::vector<mrl::Uint32>;
  TestGridObject* mover = nullptr;
  // Built but never added to the grid, so changes to it must not be noted.
  TestGridObject stranger(CentreOf(0, 0));
  struct Step {
    const char* label;
    std::function<void()> act;
    std::optional<Noted> expected;  // none: readers must read every cell
  };
  // Cell (c, r) is number r * 4 + c.
  const Step steps[] = {
      {"added", [&] { mover = Place(CentreOf(1, 2), nullptr, true); }, Noted{9}},
      {"moved within its cell",
       [&] {
         mover->position = CentreOf(1, 2) + mrl::Vector3<float>(0.3f, 0.0f, 0.3f);
         mGrid.Update();
       },
       Noted{}},
      {"moved to another cell",
       [&] {
         // Leaving cell 9 for cell 3 notes both cells, the old one first.
         mover->position = CentreOf(3, 0);
         mGrid.Update();
       },
       Noted{9, 3}},
      {"changed where it stands", [&] { mGrid.NoteObjectChanged(*mover); }, Noted{3}},
      {"an object the grid does not hold", [&] { mGrid.NoteObjectChanged(stranger); }, Noted{}},
      {"removed", [&] { mGrid.RemoveGridObject(mover); }, Noted{3}},
      {"the grid made anew", [&] { mGrid.Create(4, 4, 1.0f); }, std::nullopt},
  };
  for (const Step& step : steps) {
    // Each step reads the log's position before acting, so Since returns only what that step
    // noted. Create makes Since return the empty optional.
    const CellChangeLog::Position seen = mGrid.GetChanges().GetPosition();
    step.act();
    const auto noted = mGrid.GetChanges().Since(seen);
    ASSERT_EQ(noted.has_value(), step.expected.has_value()) << step.label;
    if (noted) {
      EXPECT_EQ(Noted(noted->begin(), noted->end()), *step.expected) << step.label;
    }
  }
}

}  // namespace
}  // namespace tvk::test
