// The latching system's pick with real physics bodies: the pointer's ray
// from a camera set by the tests, latchables on the level grid, walls that
// block the line from the origin.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../../ObjectComponents/ComponentFixture.h"
#include "Core/LatchingSystem.h"
#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "Math/RayCaster.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Latchable.h"
#include "Physics/PhysicsManager.h"
#include "Tools/ScriptBindings.h"
#include "mrl/GameTime.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::test {
namespace {

using Vec3 = mrl::Vector3f;

// Writes a Vector3 element with three Float32 children under the given name. The stream's default
// precision is six significant digits, so values such as 5.01 and 4.99 are written exactly as
// typed.
std::string Vector3Xml(const char* name, const Vec3& v) {
  std::ostringstream text;
  text << "<Vector3 name=\"" << name << "\"><Float32 name=\"X\">" << v.x << "</Float32><Float32 name=\"Y\">" << v.y
       << "</Float32><Float32 name=\"Z\">" << v.z << "</Float32></Vector3>";
  return text.str();
}

// Only Position is written; every other Transform field keeps the value the component starts with.
std::string TransformXml(const Vec3& position) {
  return "<Component type=\"Transform\">" + Vector3Xml("Position", position) + "</Component>";
}

// A box body of the size whose category is "Wall".
std::string WallBodyXml(const Vec3& size) {
  // The body has mass 0 and its CollideBits name only the Wall category. The blocking test turns
  // that category into a line-collision mask through GetCollisionBitValueList("Wall"), so the mask
  // and this body stay in step.
  return "<Component type=\"Physics\"><Float32 name=\"Mass\">0</Float32><CollisionType name=\"Type\">2</CollisionType>" +
         Vector3Xml("BoxDimensions", size) +
         "<StringList name=\"CollideBits\">Wall</StringList><StringList name=\"CanCollideBits\">ALL</StringList>"
         "</Component>";
}

// With the default click point of zero, the click box is centred on the object's own position.
// MakeLatch relies on that when it places a latchable by its centre.
std::string LatchableXml(const Vec3& clickBox = {1, 1, 1}, const Vec3& clickPoint = {0, 0, 0}) {
  return "<Component type=\"Type_Latchable\">" + Vector3Xml("ClickBox", clickBox) + Vector3Xml("ClickPoint", clickPoint) +
         "</Component>";
}

// Without this component a latchable is still registered but is never picked, as the
// inactive-candidate test checks with "Ungridded".
const char* const kGridObject = "<Component type=\"Type_GridObject\"><Boolean name=\"GridUpdate\">false</Boolean></Component>";

// Each test makes its objects and then calls LevelLoaded. It then moves the pointer and runs one
// latching update before reading GetHovered and GetForceHovered.
class LatchingTest : public ComponentFixture {
 protected:
  // The camera looks straight down from 20 units above the origin, with −z as screen up, onto an
  // 800 × 600 window. That gives WorldToScreen a fixed projection for PointAt.
  void SetUp() override {
    ComponentFixture::SetUp();
    // Physics is initialised before latching. Binding to "_latching" lets the tests reach the
    // setters through script calls as well as through C++.
    mLatching = mrl::Services::Get<LatchingSystem>();
    mLevels = mrl::Services::Get<LevelManager>();
    mPhysics = mrl::Services::Get<PhysicsManager>();
    mPhysics->Initialise();
    mLatching->Initialise();
    BindServiceToScript("_latching", mLatching);

    vlm::GameWindowSettings settings = mrl::Services::Get<vlm::GameWindow>()->GetSettings();
    settings.WindowDimensions = {800, 600, 32};
    mrl::Services::Get<vlm::GameWindow>()->SetWindowSettings(settings);
    mrl::Object* eye = Make("Eye", "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\"/></Object>");
    // mCamera must be set before Look, because Look reads the camera's object.
    mCamera = eye->GetComponents().Get<OC::Type_Camera>();
    Look({0, 20, 0}, {0, 0, 0}, {0, 0, -1});
    mrl::Services::Get<SceneManager>()->SetActiveCamera(mCamera);
  }
  // The script slot and the active camera are cleared before DestroyAll. That way the scene
  // manager is not left pointing at a camera component whose object has just been destroyed.
  // Latching and physics are shut down only after every object is gone.
  void TearDown() override {
    bind::Table::Root(VM()).DeleteSlot("_latching");
    mrl::Services::Get<SceneManager>()->SetActiveCamera(nullptr);
    mrl::ObjectManager::Instance().DestroyAll();
    mLatching->Shutdown();
    mPhysics->Shutdown();
    ComponentFixture::TearDown();
  }

  // Position and orientation are written straight into the Transform, and Invalidate follows both
  // writes. After that, every PointAt projects through the new view.
  void Look(const Vec3& eye, const Vec3& target, const Vec3& up) {
    auto* transform = mCamera->mObject->GetComponents().Get<OC::Transform>();
    transform->mPosition = eye;
    transform->mOrientation = Quaternion::CreateLookAt(eye, target, up);
    mCamera->Invalidate();
  }

  // A latchable grid object whose click box (of full size 1 unless given)
  // is centred on its position.
  OC::Type_Latchable* MakeLatch(const std::string& name, const Vec3& position, const Vec3& clickBox = {1, 1, 1}) {
    // The grid object component files the latchable on the level grid at the next LevelLoaded. A
    // latchable made after the load is not filed until the next load.
    mrl::Object* object = Make(name, "<Object>" + TransformXml(position) + kGridObject + LatchableXml(clickBox) + "</Object>");
    return object->GetComponents().Get<OC::Type_Latchable>();
  }
  // A unit wall box centred on the position. For example, a wall at x −3.5 covers x −4 to −3.
  mrl::Object* MakeWall(const std::string& name, const Vec3& position) {
    return Make(name, "<Object>" + TransformXml(position) + WallBodyXml({1, 1, 1}) + "</Object>");
  }
  // The origin is looked up by the hash of the name "Origin", so each test can have only one such
  // object. extra appends further components, such as a wall body.
  mrl::Object* MakeOrigin(const Vec3& position, const std::string& extra = "") {
    mrl::Object* origin = Make("Origin", "<Object>" + TransformXml(position) + extra + "</Object>");
    mLatching->SetOriginObject(mrl::Hash("Origin"));
    return origin;
  }

  // The level has loaded: the collision grid is built and the plane height
  // found.
  void LevelLoaded() { mLevels->OnLevelLoad.Fire("test"); }

  // Moves the pointer onto the pixel of the world point and picks there.
  void PointAt(const Vec3& world) {
    // ASSERT_TRUE inside a helper returns only from the helper. A point that cannot be projected
    // therefore fails the test without stopping the test body.
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(RayCaster::WorldToScreen(x, y, world));
    // Truncating to int picks the pixel that holds the projected point, for coordinates of zero or
    // more.
    PointAtPixel(static_cast<int>(x), static_cast<int>(y));
  }
  void PointAtPixel(int x, int y) {
    // The pick happens inside Update, so the mouse move must come first. Each check after PointAt
    // sees the result of exactly one update at the new pointer.
    mrl::Services::Get<vlm::MouseManager>()->OnWindowMouseMove(x, y);
    mLatching->Update(mrl::GameTime(0.0, 1.0 / 60.0));
  }

  LatchingSystem* mLatching = nullptr;
  LevelManager* mLevels = nullptr;
  PhysicsManager* mPhysics = nullptr;
  OC::Type_Camera* mCamera = nullptr;
};

// The latch is in place and under the pointer, yet nothing is picked until an origin exists.
// Setting the origin afterwards needs no new LevelLoaded.
TEST_F(LatchingTest, WithoutAnOriginNothingIsPicked) {
  OC::Type_Latchable* latch = MakeLatch("Hook", {1, 0.5f, 1});
  LevelLoaded();
  PointAt({1, 0.5f, 1});
  EXPECT_EQ(mLatching->GetHovered(), nullptr);
  EXPECT_EQ(mLatching->GetForceHovered(), nullptr);

  MakeOrigin({0, 0.5f, 0});
  PointAt({1, 0.5f, 1});
  EXPECT_EQ(mLatching->GetHovered(), latch);
  EXPECT_EQ(mLatching->GetForceHovered(), latch);

  // A null name clears the origin; an unknown one finds no object.
  for (const char* name : {"null", "\"Nobody\""}) {
    // "null" is passed as the script null; "\"Nobody\"" is a quoted name that no object has.
    ASSERT_TRUE(RunScript(std::string("_latching.setoriginobj(") + name + ");"));
    // name[0] tells the cases apart: the null name leaves empty text, while the quoted one keeps
    // "Nobody".
    EXPECT_EQ(mLatching->GetOriginObject().GetText(), name[0] == 'n' ? "" : "Nobody");
    PointAt({1, 0.5f, 1});
    EXPECT_EQ(mLatching->GetHovered(), nullptr) << name;
    EXPECT_EQ(mLatching->GetForceHovered(), nullptr) << name;
  }
}

TEST_F(LatchingTest, AnOriginWithNeitherLatchableNorTransformGivesNoPick) {
  MakeLatch("Hook", {1, 0.5f, 1});
  // "Bare" has neither a Transform nor a latchable, so the origin has no position to measure from.
  Make("Bare");
  mLatching->SetOriginObject(mrl::Hash("Bare"));
  LevelLoaded();
  PointAt({1, 0.5f, 1});
  EXPECT_EQ(mLatching->GetHovered(), nullptr);
  EXPECT_EQ(mLatching->GetForceHovered(), nullptr);
}

TEST_F(LatchingTest, ALatchableBehindAWallIsForceHoveredButNotHovered) {
  // The origin's own wall-category body encloses it: the line test ignores it.
  MakeOrigin({0, 0.5f, 0.5f}, WallBodyXml({0.5f, 0.5f, 0.5f}));
  // The wall covers x −4 to −3, between the origin at x 0 and "Behind" at x −6. "Front" at x −2
  // lies on the near side of it.
  MakeWall("Wall", {-3.5f, 0.5f, 0.5f});
  OC::Type_Latchable* behind = MakeLatch("Behind", {-6, 0.5f, 0.5f});
  OC::Type_Latchable* front = MakeLatch("Front", {-2, 0.5f, 0.5f});
  LevelLoaded();
  // The wall category's bit value is kept as script text, so each loop pass below can restore it.
  const std::string wallTypes = "_latching.setlinecolltypes(" + std::to_string(mPhysics->GetCollisionBitValueList("Wall")) + ");";
  ASSERT_TRUE(RunScript(wallTypes));

  PointAt({-2, 0.5f, 0.5f});
  EXPECT_EQ(mLatching->GetHovered(), front);
  PointAt({-6, 0.5f, 0.5f});
  EXPECT_EQ(mLatching->GetForceHovered(), behind);
  EXPECT_EQ(mLatching->GetHovered(), nullptr);

  // Each setting opens the line past the wall in its own way. After the reset, the wall must block
  // it again, which shows that no setting lingers.
  struct Setting {
    const char* script;
    const char* reset;
  };
  const Setting settings[] = {
      {"_latching.setignorelatchesforcoll(tvk.LatchingSystem.BIT_NORMAL);", "_latching.setignorelatchesforcoll(0);"},
      {"_latching.setlinecollenabled(false);", "_latching.setlinecollenabled(true);"},
      {"_latching.setlinecolltypes(0);", nullptr},  // back to the wall's bit
  };
  for (const Setting& setting : settings) {
    ASSERT_TRUE(RunScript(setting.script));
    PointAt({-6, 0.5f, 0.5f});
    EXPECT_EQ(mLatching->GetHovered(), behind) << setting.script;
    EXPECT_EQ(mLatching->GetForceHovered(), behind) << setting.script;
    // The third setting has no reset of its own, so the saved wall-type script restores it.
    ASSERT_TRUE(RunScript(setting.reset ? setting.reset : wallTypes));
    PointAt({-6, 0.5f, 0.5f});
    EXPECT_EQ(mLatching->GetHovered(), nullptr) << "after undoing " << setting.script;
  }
  // Another type's bit in the skip mask changes nothing.
  ASSERT_TRUE(RunScript("_latching.setignorelatchesforcoll(tvk.LatchingSystem.BIT_LEVERAGE);"));
  PointAt({-6, 0.5f, 0.5f});
  EXPECT_EQ(mLatching->GetHovered(), nullptr);
}

TEST_F(LatchingTest, TheLatchDistanceRejectsLatchablesOutOfReachUnlessItIsZero) {
  MakeOrigin({0, 0.5f, 0});
  // Along x from the origin, Far is 5.01 away and Near 4.99 away, once the origin has moved to
  // Near's z.
  OC::Type_Latchable* far = MakeLatch("Far", {5.01f, 0.5f, 0});
  OC::Type_Latchable* near = MakeLatch("Near", {4.99f, 0.5f, 2});
  LevelLoaded();
  ASSERT_TRUE(RunScript("_latching.setlatchdistance(5);"));
  PointAt({5.01f, 0.5f, 0});
  EXPECT_EQ(mLatching->GetHovered(), nullptr);
  // Far is out of reach but is still force-hovered, because the distance limit only affects the
  // hovered pick.
  EXPECT_EQ(mLatching->GetForceHovered(), far);
  mLatching->SetOriginObject(mrl::Hash("Origin"));
  // Moving the origin to z 2 leaves only Near's 4.99 along x between them. The next line puts the
  // origin back for the loop.
  mrl::ObjectManager::Instance().Get(mrl::Hash("Origin"))->GetComponents().Get<OC::Transform>()->mPosition = {0, 0.5f, 2};
  PointAt({4.99f, 0.5f, 2});
  EXPECT_EQ(mLatching->GetHovered(), near);
  mrl::ObjectManager::Instance().Get(mrl::Hash("Origin"))->GetComponents().Get<OC::Transform>()->mPosition = {0, 0.5f, 0};

  for (const char* distance : {"0", "-3"}) {
    ASSERT_TRUE(RunScript(std::string("_latching.setlatchdistance(") + distance + ");"));
    // Zero and negative limits are both stored as 0. With a limit of 0, Far at 5.01 is hovered
    // again.
    EXPECT_EQ(mLatching->GetLatchDistance(), 0.0f) << distance;
    PointAt({5.01f, 0.5f, 0});
    EXPECT_EQ(mLatching->GetHovered(), far) << distance;
  }
}

TEST_F(LatchingTest, TheLatchableNearestTheRayWinsAndTheHoveredOneMustBeReachable) {
  MakeOrigin({4, 2.5f, 0});
  // Two tall click boxes the same vertical ray passes through; A's centre
  // lies nearer to it.
  OC::Type_Latchable* a = MakeLatch("A", {2, 0.5f, 0}, {2, 1, 2});
  OC::Type_Latchable* b = MakeLatch("B", {2.6f, 2.5f, 0}, {2, 1, 2});
  LevelLoaded();
  // Looking straight down, the ray lies at x 2.1. That is 0.1 across from A's centre and 0.5 from
  // B's, and both boxes, 2 wide, span it: A from 1 to 3, B from 1.6 to 3.6.
  PointAt({2.1f, 0.5f, 0});
  EXPECT_EQ(mLatching->GetForceHovered(), a);
  EXPECT_EQ(mLatching->GetHovered(), a);

  // A (2.8 away) out of reach, B (1.4 away) within: B is hovered, A still
  // force-hovered.
  mLatching->SetLatchDistance(2.0f);
  PointAt({2.1f, 0.5f, 0});
  EXPECT_EQ(mLatching->GetForceHovered(), a);
  EXPECT_EQ(mLatching->GetHovered(), b);
}

TEST_F(LatchingTest, AClickBoxIsFoundOverTheNeighbouringCellItReachesInto) {
  MakeOrigin({0, 0.5f, 0});
  // Filed in column 21 (x from 5 to 6); the box reaches back to x = 4.9, an
  // offset click point to x = 3.9.
  OC::Type_Latchable* latch = MakeLatch("Straddling", {5.4f, 0.5f, 0.5f});
  LevelLoaded();
  // At x 4.95 the pointer is in the cell before the latchable's own, but still inside the box span
  // of 4.9 to 5.9.
  PointAt({4.95f, 0.5f, 0.5f});
  EXPECT_EQ(mLatching->GetHovered(), latch);
  // A click point moved after the load counts from the next one.
  latch->mClickPoint = {-1, 0, 0};
  LevelLoaded();
  PointAt({3.95f, 0.5f, 0.5f});
  EXPECT_EQ(mLatching->GetHovered(), latch);
}

TEST_F(LatchingTest, ARayAboveTheHorizonHoversNothingANearlyLevelOneStillPicks) {
  MakeOrigin({0, 0.5f, 6});
  OC::Type_Latchable* latch = MakeLatch("Hook", {0, 1, 0});
  LevelLoaded();
  Look({0, 1, 10}, {0, 1, -10}, {0, 1, 0});
  // With the eye at height 1 looking level, a point at height 0.8 is seen a little below the
  // horizon.
  PointAt({0, 0.8f, 0});
  EXPECT_EQ(mLatching->GetHovered(), latch) << "a little below the horizon";
  // Pixel (400, 0) is the top centre of the 800 × 600 window. With a level view its ray climbs and
  // never meets the plane.
  PointAtPixel(400, 0);
  EXPECT_EQ(mLatching->GetHovered(), nullptr);
  EXPECT_EQ(mLatching->GetForceHovered(), nullptr);

  // Descending 0.5 over 1000 units: the floor point lies far outside the
  // 32 × 32 grid; the walk over the cells is clipped to the grid.
  Look({0, 1, 14}, {0, 0.5f, -1000}, {0, 1, 0});
  // The centre pixel's ray follows the line of sight toward the far target.
  PointAtPixel(400, 300);
  EXPECT_EQ(mLatching->GetHovered(), latch);
}

TEST_F(LatchingTest, InactiveLatchablesAndTheOriginsOwnAreNeverCandidates) {
  // The origin is itself a gridded latchable with a zero click point. So GetOriginPosition is its
  // position, and its own box sits under the pointer.
  mrl::Object* origin = Make("Origin", "<Object>" + TransformXml({0, 0.5f, 0}) + kGridObject + LatchableXml() + "</Object>");
  mLatching->SetOriginObject(origin->GetName());
  OC::Type_Latchable* sleeping = MakeLatch("Sleeping", {3, 0.5f, 0});
  MakeLatch("Loose", {-3, 0.5f, 0});
  mrl::Object* ungridded = Make("Ungridded", "<Object>" + TransformXml({0, 0.5f, 3}) + LatchableXml() + "</Object>");
  LevelLoaded();
  // The latchable is made inactive after the load, so it is already filed on the grid when it
  // stops counting.
  sleeping->mActive = false;

  PointAt({0, 0.5f, 0});
  EXPECT_EQ(mLatching->GetForceHovered(), nullptr) << "the origin's own latchable";
  EXPECT_EQ(mLatching->GetOriginPosition(), (Vec3{0, 0.5f, 0})) << "its latch point is the origin";
  PointAt({3, 0.5f, 0});
  EXPECT_EQ(mLatching->GetForceHovered(), nullptr) << "inactive";
  PointAt({0, 0.5f, 3});
  EXPECT_EQ(mLatching->GetForceHovered(), nullptr) << "not on the level grid";
  // Ungridded is registered with the system; it is just never a candidate.
  EXPECT_EQ(mLatching->GetLatchables().count(ungridded->GetComponents().Get<OC::Type_Latchable>()), 1u);
  // Loose is the control: an active, gridded latchable that is not the origin is picked.
  PointAt({-3, 0.5f, 0});
  EXPECT_NE(mLatching->GetForceHovered(), nullptr);
}

TEST_F(LatchingTest, ThePlaneLiesUnderTheFloorAndEveryClickBoxAfterALevelLoad) {
  // GetFloorPosition returns a reference, so the test sets the floor directly.
  mLevels->GetFloorPosition() = {0, 0, 0};
  LevelLoaded();
  EXPECT_EQ(mLatching->GetPlaneHeight(), 0.0f);

  mLevels->GetFloorPosition() = {0, 2, 0};
  Make("High", "<Object>" + TransformXml({0, 1, 0}) + kGridObject + LatchableXml({1, 1, 1}, {0, 0.5f, 0}) + "</Object>");
  LevelLoaded();
  // The plane sits under the lowest click box bottom. High's bottom is its y of 1 plus the click
  // point's 0.5, minus the box height of 1, which gives 0.5 and lies under the floor at 2.
  EXPECT_EQ(mLatching->GetPlaneHeight(), 0.5f) << "1 + 0.5 − 1";

  Make("Low", "<Object>" + TransformXml({4, -2, 0}) + LatchableXml({1, 3, 1}) + "</Object>");
  // Without a Transform a latchable does not count.
  Make("Loose", "<Object>" + LatchableXml({1, 1, 1}, {0, -50, 0}) + "</Object>");
  LevelLoaded();
  // Low is not gridded but still counts: its bottom is −2 − 3 = −5. Loose has no Transform, so its
  // −50 offset is ignored.
  EXPECT_EQ(mLatching->GetPlaneHeight(), -5.0f);
}

TEST_F(LatchingTest, TheScriptClassHasItsConstantsAndIsTheGlobal) {
  // The constants are reached through the class table and through the "_latching" instance, and
  // both give the same values.
  EXPECT_EQ(Evaluate<int>("tvk.LatchingSystem.BIT_ALL", -1), 255);
  EXPECT_EQ(Evaluate<int>("_latching.BIT_NORMAL | _latching.BIT_LEVERAGE | _latching.BIT_CONVERTED | _latching.BIT_PERISHABLE", -1), 15);
  EXPECT_TRUE(Evaluate<bool>("_latching.gethovered() == null && _latching.getforcehovered() == null", false));
}

}  // namespace
}  // namespace tvk::test
