// The path manager's per-cell answers: always those the grid gives when
// asked directly, whatever tests are in use and however far behind the
// answers were.
#include <random>

#include "AI/PathOccupancy.h"
#include "ObjectComponents/Type_Door.h"
#include "PathFixture.h"

namespace tvk::test {
namespace {

// Further tests beyond the four named ones: each its own function.
template <mrl::Uint32 N>
bool NameHashIs(mrl::Object* object) {
  return object->GetName().GetValue() % 5 == N;
}

class PathOccupancyCacheTest : public PathFixture {
 protected:
  // Walls, doors both ways and points of interest scattered over the grid.
  void Scatter(unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 60; ++i) {
      const mrl::Uint32 column = random() % 16;
      const mrl::Uint32 row = random() % 16;
      switch (i % 4) {
        case 0: Wall(column, row); break;
        case 1: mDoors.push_back(Door(column, row, random() % 2 == 0)); break;
        default: Poi(column, row, "mud"); break;
      }
    }
  }

  // Every cell's answer under the test against the grid's own.
  void ExpectMatchesGrid(PathOccupancy& occupancy, const LevelSystem& grid, PathOccupancyTest test,
                         const std::string& label) {
    occupancy.Refresh(grid);
    const mrl::Uint8 mask = occupancy.MaskOf(test);
    int wrong = 0;
    for (mrl::Uint32 row = 0; row < grid.GetHeight(); ++row)
      for (mrl::Uint32 column = 0; column < grid.GetWidth(); ++column) {
        const mrl::Uint32 cell = row * grid.GetWidth() + column;
        if (occupancy.IsOccupied(cell, mask) != grid.IsCellOccupied(column, row, test)) ++wrong;
        if (occupancy.IsEmpty(cell) != grid.GetCell(column, row).empty()) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << label;
  }

  std::vector<mrl::Object*> mDoors;
};

TEST_F(PathOccupancyCacheTest, MoreTestsThanSlotsTakeTurnsAndAnswerAsTheGrid) {
  Scatter(7);
  const PathOccupancyTest tests[] = {
      &PathRequest::IsBlocked, &PathRequest::IsWall, &PathRequest::IsDoor, &PathRequest::AlwaysWalkable,
      &NameHashIs<0>,          &NameHashIs<1>,       &NameHashIs<2>,       &NameHashIs<3>,
      &NameHashIs<4>,
  };
  PathOccupancy occupancy;
  EXPECT_EQ(occupancy.MaskOf(nullptr), 0) << "no test: nothing is occupied";
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(tests); ++i)
      ExpectMatchesGrid(occupancy, Grid(), tests[i], "round " + std::to_string(round) + ", test " + std::to_string(i));
}

TEST_F(PathOccupancyCacheTest, AnswersFollowChangesHoweverManyCameMeanwhile) {
  Scatter(11);
  ASSERT_FALSE(mDoors.empty());
  PathOccupancy occupancy;
  ExpectMatchesGrid(occupancy, Grid(), &PathRequest::IsBlocked, "first look");
  // Few changes are read cell by cell; more than the grid's change log keeps
  // mean reading every cell.
  for (const int toggles : {1, 2, 3, static_cast<int>(CellChangeLog::kCapacity), 9999}) {
    OC::Type_Door& door = *mDoors.front()->GetComponents().Get<OC::Type_Door>();
    for (int i = 0; i < toggles; ++i) door.SetOpen(!door.IsOpen());
    ExpectMatchesGrid(occupancy, Grid(), &PathRequest::IsBlocked, std::to_string(toggles) + " toggles");
  }
  // Another grid, then back: each time the answers are that grid's.
  LevelSystem other;
  other.Create(16, 16, 1.0f);
  ExpectMatchesGrid(occupancy, other, &PathRequest::IsBlocked, "another grid");
  ExpectMatchesGrid(occupancy, Grid(), &PathRequest::IsBlocked, "back to the level's grid");
}

}  // namespace
}  // namespace tvk::test
