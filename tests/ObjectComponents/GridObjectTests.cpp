// Grid objects and waypoints on the level grid.
#include <string>

#include "ComponentFixture.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_GridObject.h"
#include "ObjectComponents/Type_Waypoint.h"

namespace tvk::test {
namespace {

// Builds a named Vector3 element from three Float32 members, written with std::to_string's six
// decimals.
std::string Vector3Xml(const char* name, float x, float y, float z) {
  return std::string("<Vector3 name=\"") + name + "\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3>";
}

std::string TransformXml(float x, float y, float z) {
  return "<Component type=\"Transform\">" + Vector3Xml("Position", x, y, z) + "</Component>";
}

// initorder sets when the component initialises relative to the object's other components.
// GridUpdate false makes a grid object that is never re-filed by the level manager's update.
std::string GridObjectXml(bool gridUpdate = true, int initOrder = 0) {
  return "<Component type=\"Type_GridObject\" initorder=\"" + std::to_string(initOrder) +
         "\"><Boolean name=\"GridUpdate\">" + (gridUpdate ? "true" : "false") + "</Boolean></Component>";
}

// The waypoint's own Position, separate from the Transform's; tests put both in one object to see
// which one the grid object follows.
std::string WaypointXml(float x, float y, float z, int initOrder = 0) {
  return "<Component type=\"Type_Waypoint\" initorder=\"" + std::to_string(initOrder) + "\">" +
         Vector3Xml("Position", x, y, z) + "</Component>";
}

class GridObjectTest : public ComponentFixture {
 protected:
  // The level manager's grid; the tests read its cells and its set of grid objects.
  LevelSystem& Grid() { return mrl::Services::Get<LevelManager>()->mSystem; }

  // The cell's set holds non-const pointers, hence the const_cast for the lookup.
  bool InCell(const mrl::Object* object, mrl::Uint32 column, mrl::Uint32 row) {
    const auto* gridObject = object->GetComponents().Get<OC::Type_GridObject>();
    return Grid().GetCell(column, row).count(const_cast<OC::Type_GridObject*>(gridObject)) != 0;
  }

  // Scans every cell rather than the expected one, so a stale entry left in an old cell also
  // counts; 1 means filed exactly once.
  int CellsHolding(const mrl::Object* object) {
    int count = 0;
    for (mrl::Uint32 column = 0; column < Grid().GetWidth(); ++column)
      for (mrl::Uint32 row = 0; row < Grid().GetHeight(); ++row) count += InCell(object, column, row) ? 1 : 0;
    return count;
  }

  // One update with a 0.016 s step; moving grid objects are re-filed here, not when their position
  // changes.
  void UpdateLevelManager() { mrl::Services::Get<LevelManager>()->Update(mrl::GameTime(0.0, 0.016)); }

  static OC::Transform* TransformOf(mrl::Object* object) { return object->GetComponents().Get<OC::Transform>(); }
};

// The cell index is the floored coordinate plus 16: x 0.5 gives column 16, z -3.2 floors to -4 and
// gives row 12.
TEST_F(GridObjectTest, AnObjectIsFiledInTheCellOfItsTransformPosition) {
  mrl::Object* inside = Make("Inside", "<Object>" + TransformXml(0.5f, 0, -3.2f) + GridObjectXml() + "</Object>");
  EXPECT_TRUE(InCell(inside, 16, 12));
  EXPECT_EQ(CellsHolding(inside), 1);
  EXPECT_TRUE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_GridObject"))->Contains(inside->GetName()));

  // x = 16 lies on the far edge: in the grid's set, in no cell.
  mrl::Object* edge = Make("Edge", "<Object>" + TransformXml(16.0f, 0, 0) + GridObjectXml() + "</Object>");
  // The grid covers -16 ≤ x < 16 in these tests, so x = 16 maps to no column.
  EXPECT_EQ(CellsHolding(edge), 0);
  EXPECT_EQ(Grid().GetGridObjects().count(edge->GetComponents().Get<OC::Type_GridObject>()), 1u);
}

// Both start in cell (16, 16); after moving to x 2.5, only the GridUpdate object reaches column
// 18, and only at the update.
TEST_F(GridObjectTest, OnlyAMovingObjectChangesCellAtTheLevelManagersUpdate) {
  mrl::Object* moving = Make("Moving", "<Object>" + TransformXml(0.5f, 0, 0.5f) + GridObjectXml(true) + "</Object>");
  mrl::Object* fixed = Make("Fixed", "<Object>" + TransformXml(0.5f, 0, 0.5f) + GridObjectXml(false) + "</Object>");
  TransformOf(moving)->mPosition.x = 2.5f;
  TransformOf(fixed)->mPosition.x = 2.5f;
  EXPECT_TRUE(InCell(moving, 16, 16)) << "until the update";
  UpdateLevelManager();
  EXPECT_TRUE(InCell(moving, 18, 16));
  EXPECT_EQ(CellsHolding(moving), 1);
  EXPECT_TRUE(InCell(fixed, 16, 16));
  EXPECT_EQ(CellsHolding(fixed), 1);
}

// The object is shut down after moving to (5.5, 5.5) but before any update, so its entry must be
// removed from the cell it was filed in, not the one its position now maps to.
TEST_F(GridObjectTest, AMovedObjectShutDownIsInNoCell) {
  mrl::Object* object = Make("Runner", "<Object>" + TransformXml(0.5f, 0, 0.5f) + GridObjectXml(true) + "</Object>");
  auto* gridObject = object->GetComponents().Get<OC::Type_GridObject>();
  TransformOf(object)->mPosition = {5.5f, 0, 5.5f};
  gridObject->Shutdown();
  EXPECT_EQ(CellsHolding(object), 0);
  EXPECT_EQ(Grid().GetGridObjects().count(gridObject), 0u);
  EXPECT_EQ(Grid().GetMovingCount(), 0u);
  // A null position tells the later update to skip the object, which therefore stays out of every
  // cell.
  EXPECT_EQ(gridObject->mPosition, nullptr);
  EXPECT_TRUE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_GridObject"))->Contains(object->GetName()))
      << "the group is left only by the destructor";
  UpdateLevelManager();
  EXPECT_EQ(CellsHolding(object), 0);
}

// With no position to follow, the object is never filed; the error log names the object, and
// destroying it leaves the grid set empty.
TEST_F(GridObjectTest, AGridObjectWithoutATransformStaysOutOfTheGridAndSaysSo) {
  LogCapture log;
  mrl::Object* object = Make("Ghost", "<Object>" + GridObjectXml() + "</Object>");
  EXPECT_TRUE(log.Contains("Ghost", mrl::LOG_ERROR));
  EXPECT_EQ(Grid().GetGridObjects().count(object->GetComponents().Get<OC::Type_GridObject>()), 0u);
  UpdateLevelManager();
  mrl::ObjectManager::Instance().Destroy(object);
  EXPECT_TRUE(Grid().GetGridObjects().empty());
}

// Each axis snaps to its cell's centre and is clamped into the grid, while y is kept: 3.7 goes to
// 3.5, 5.2 goes to 5.5, -0.1 floors to -1 and becomes -0.5, and ±40 becomes ±15.5, the centre of
// the first or last column.
TEST_F(GridObjectTest, AWaypointSnapsToTheCentreOfItsCell) {
  struct Case {
    mrl::Vector3<float> position;
    mrl::Vector3<float> snapped;
  };
  const Case cases[] = {
      {{3.7f, 1.0f, 5.2f}, {3.5f, 1.0f, 5.5f}},
      {{40.0f, 0.0f, 0.0f}, {15.5f, 0.0f, 0.5f}},  // clamped into the last column
      {{-40.0f, 2.0f, -0.1f}, {-15.5f, 2.0f, -0.5f}},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = "Waypoint" + std::to_string(index++);
    mrl::Object* object = Make(name, "<Object>" + TransformXml(0, 0, 0) + GridObjectXml() +
                                          WaypointXml(c.position.x, c.position.y, c.position.z) + "</Object>");
    EXPECT_EQ(object->GetComponents().Get<OC::Type_Waypoint>()->mPosition, c.snapped) << name;
  }
}

// The Transform's (-10, -10) would file the object in cell (6, 6); the waypoint's snapped (3.5,
// 5.5) gives cell (19, 21). Whichever component initialises first, the object ends up only in the
// waypoint's cell.
TEST_F(GridObjectTest, TheOrderOfWaypointAndGridObjectDecidesWhereTheObjectIsFirstFiled) {
  // The waypoint first: the grid object joins at the snapped point.
  mrl::Object* first = Make("WaypointFirst", "<Object>" + TransformXml(-10.0f, 0, -10.0f) + GridObjectXml(false, 2) +
                                                 WaypointXml(3.7f, 0, 5.2f, 1) + "</Object>");
  EXPECT_TRUE(InCell(first, 19, 21));
  EXPECT_EQ(CellsHolding(first), 1);
  const auto* waypoint = first->GetComponents().Get<OC::Type_Waypoint>();
  // The grid object reads the waypoint's position through a pointer, not a copy.
  EXPECT_EQ(first->GetComponents().Get<OC::Type_GridObject>()->mPosition, &waypoint->mPosition);

  // The grid object first, not moving: it is re-filed when the waypoint
  // takes over, not left in the Transform's cell.
  mrl::Object* second = Make("GridFirst", "<Object>" + TransformXml(-10.0f, 0, -10.0f) + GridObjectXml(false, 1) +
                                              WaypointXml(3.7f, 0, 5.2f, 2) + "</Object>");
  EXPECT_TRUE(InCell(second, 19, 21));
  EXPECT_EQ(CellsHolding(second), 1);
}

// Removing the waypoint switches the grid object back to the Transform's position and re-files it
// at once in cell (6, 6), before any update.
TEST_F(GridObjectTest, ARemovedWaypointSendsItsGridObjectBackToTheTransform) {
  mrl::Object* object = Make("Post", "<Object>" + TransformXml(-10.0f, 0, -10.0f) + GridObjectXml(false) +
                                         WaypointXml(3.7f, 0, 5.2f) + "</Object>");
  ASSERT_TRUE(InCell(object, 19, 21));
  Expose(object);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Type_Waypoint\");"));
  ASSERT_EQ(object->GetComponents().Get<OC::Type_Waypoint>(), nullptr);
  EXPECT_EQ(object->GetComponents().Get<OC::Type_GridObject>()->mPosition, &TransformOf(object)->mPosition);
  EXPECT_TRUE(InCell(object, 6, 6));
  EXPECT_EQ(CellsHolding(object), 1);
  UpdateLevelManager();
  mrl::ObjectManager::Instance().Destroy(object);
  EXPECT_TRUE(Grid().GetGridObjects().empty());
}

// Removing the Transform clears the grid object's position pointer and takes it out of the grid
// set and its cells.
TEST_F(GridObjectTest, ARemovedTransformTakesItsGridObjectOutOfTheGrid) {
  mrl::Object* object = Make("Drifter", "<Object>" + TransformXml(0.5f, 0, 0.5f) + GridObjectXml(true) + "</Object>");
  auto* gridObject = object->GetComponents().Get<OC::Type_GridObject>();
  ASSERT_TRUE(InCell(object, 16, 16));
  Expose(object);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  ASSERT_EQ(TransformOf(object), nullptr);
  EXPECT_EQ(gridObject->mPosition, nullptr);
  EXPECT_FALSE(gridObject->IsInGrid());
  EXPECT_EQ(Grid().GetGridObjects().count(gridObject), 0u);
  UpdateLevelManager();  // once read the freed Transform's position
  EXPECT_EQ(CellsHolding(object), 0);
  mrl::ObjectManager::Instance().Destroy(object);
  EXPECT_TRUE(Grid().GetGridObjects().empty());
}

// Removing the Transform does not touch a grid object that follows a waypoint: the update still
// finds it in the waypoint's cell.
TEST_F(GridObjectTest, AGridObjectFollowingAWaypointStaysWhenTheTransformIsRemoved) {
  mrl::Object* object = Make("Marker", "<Object>" + TransformXml(-10.0f, 0, -10.0f) + GridObjectXml(true) +
                                           WaypointXml(3.7f, 0, 5.2f) + "</Object>");
  ASSERT_TRUE(object->GetComponents().Remove<OC::Transform>());
  EXPECT_EQ(object->GetComponents().Get<OC::Type_GridObject>()->mPosition,
            &object->GetComponents().Get<OC::Type_Waypoint>()->mPosition);
  UpdateLevelManager();
  EXPECT_TRUE(InCell(object, 19, 21));
  EXPECT_EQ(CellsHolding(object), 1);
}

// The post has no Transform; its grid object initialises after the waypoint and follows it into
// cell (19, 21). The lambda claims the first unclaimed waypoint it meets in that cell, so a second
// search comes back empty.
TEST_F(GridObjectTest, APathSearchFindsAnUnclaimedWaypointThroughItsCellAndClaimsItOnce) {
  Make("Post", "<Object>" + GridObjectXml(false, 1) + WaypointXml(3.7f, 0, 5.2f, 0) + "</Object>");
  const auto takeWaypoint = [this]() -> OC::Type_Waypoint* {
    for (LevelGridObject* gridObject : Grid().GetCell(19, 21)) {
      auto* waypoint = gridObject->mOwner->GetComponents().Get<OC::Type_Waypoint>();
      if (waypoint && !waypoint->mClaimed) {
        waypoint->mClaimed = true;
        return waypoint;
      }
    }
    return nullptr;
  };
  EXPECT_NE(takeWaypoint(), nullptr);
  EXPECT_EQ(takeWaypoint(), nullptr) << "claimed once";
}

// Read leaves the object uninitialised, so only deserialisation is tested: the words true and
// false are matched in any case, and other text such as "maybe" keeps the default true.
TEST_F(GridObjectTest, GridUpdateReadsTrueAndFalseInAnyCaseAndKeepsTheDefaultOtherwise) {
  const std::pair<const char*, bool> cases[] = {{"TRUE", true}, {"False", false}, {"fAlSe", false}, {"maybe", true}};
  for (const auto& [text, expected] : cases) {
    mrl::Object* object = Read(std::string("Flag_") + text,
                               std::string("<Object><Component type=\"Type_GridObject\"><Boolean name=\"GridUpdate\">") +
                                   text + "</Boolean></Component></Object>");
    EXPECT_EQ(object->GetComponents().Get<OC::Type_GridObject>()->mGridUpdate, expected) << text;
  }
}

// The saved text holds the snapped (3.5, 1, 5.5), not the 3.7 and 5.2 that were given, and the
// copy reads that back along with GridUpdate false.
TEST_F(GridObjectTest, AWaypointIsWrittenWithItsSnappedPositionAndReadBack) {
  mrl::Object* object =
      Make("Saved", "<Object>" + TransformXml(0, 0, 0) + GridObjectXml(false) + WaypointXml(3.7f, 1, 5.2f) + "</Object>");
  const std::string text = Written(*object);
  mrl::Object* copy = Read("Copy", text);
  EXPECT_EQ(copy->GetComponents().Get<OC::Type_Waypoint>()->mPosition, mrl::Vector3<float>(3.5f, 1.0f, 5.5f)) << text;
  EXPECT_FALSE(copy->GetComponents().Get<OC::Type_GridObject>()->mGridUpdate) << text;
}

}  // namespace
}  // namespace tvk::test
