// The billboard: facing the camera about the vertical axis, the roll, its
// members, its place in the scene's list, and an object without Transform.
#include <cmath>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Billboard.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

using Vector = mrl::Vector3f;

// Fixture for billboards made from XML with a Transform and a Billboard of a given type and roll.
class BillboardTest : public ComponentFixture {
 protected:
  // The roll is given in degrees; std::to_string writes it with six decimals.
  static std::string BillboardXml(int type, float rollDeg) {
    return "<Object><Component type=\"Transform\"/><Component type=\"Billboard\"><BillboardType name=\"Type\">" +
           std::to_string(type) + "</BillboardType><Float32 name=\"RotAngleDeg\">" + std::to_string(rollDeg) +
           "</Float32></Component></Object>";
  }
  // The world matrix of a camera at eye looking at the origin.
  static mrl::Matrix4 CameraAt(const Vector& eye, const Vector& up = {0.0f, 1.0f, 0.0f}) {
    // The camera matrix looks from the eye to the origin, so the horizontal direction to the
    // camera is the eye's X and Z.
    return OC::Transform::MakeLookAtWorldMatrix(eye, {0.0f, 0.0f, 0.0f}, up);
  }
  SceneManager& Scene() { return *mrl::Services::Get<SceneManager>(); }
};

// Compares one axis of the faced orientation, naming the axis on failure.
void ExpectAxis(const Vector& actual, const Vector& expected, const char* axis) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f) << axis;
  EXPECT_NEAR(actual.y, expected.y, 1e-5f) << axis;
  EXPECT_NEAR(actual.z, expected.z, 1e-5f) << axis;
}

// The component of a unit vector along a 45 degree diagonal: sqrt(0.5) ≈ 0.7071.
const float kHalfRoot2 = std::sqrt(0.5f);
// An orientation no facing produces: what "left alone" keeps.
const Quaternion kMarker(0.5f, 0.5f, 0.5f, 0.5f);

// One facing case: type, roll, camera eye and up, whether the marker orientation is kept, and
// otherwise the expected X, Y and Z axes.
struct FacingCase {
  const char* what;
  int type;
  float rollDeg;
  Vector eye;
  Vector up;
  bool keepsMarker;
  // The object's X, Y and Z axes after facing.
  Vector x, y, z;
};

// Only type 2 faces. It turns about Y alone: Y stays (0,1,0), Z points towards the camera across
// the ground, and X = Y × Z. For an eye at (5,30,5), Z = (0.7071,0,0.7071) and X =
// (0.7071,0,-0.7071); an eye straight above has no ground direction, so the orientation is kept.
const std::vector<FacingCase> kFacingCases = {
    {"type 0 is left alone", 0, 0.0f, {0, 0, 10}, {0, 1, 0}, true, {}, {}, {}},
    {"type 1 is left alone", 1, 0.0f, {0, 0, 10}, {0, 1, 0}, true, {}, {}, {}},
    {"camera level on +Z", 2, 0.0f, {0, 0, 10}, {0, 1, 0}, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"camera above, looking down at 53 degrees", 2, 0.0f, {0, 8, 6}, {0, 1, 0}, false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"camera high on the diagonal", 2, 0.0f, {5, 30, 5}, {0, 1, 0}, false,
     {kHalfRoot2, 0, -kHalfRoot2}, {0, 1, 0}, {kHalfRoot2, 0, kHalfRoot2}},
    {"camera below on -X", 2, 0.0f, {-3, -4, 0}, {0, 1, 0}, false, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {"camera straight down keeps the last orientation", 2, 0.0f, {0, 10, 0}, {0, 0, -1}, true, {}, {}, {}},
    {"a roll of 0.00005 degrees is ignored", 2, 0.00005f, {0, 0, 10}, {0, 1, 0}, false,
     {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"a roll of 90 degrees on +Z", 2, 90.0f, {0, 0, 10}, {0, 1, 0}, false, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {"a roll of 90 degrees turns about the object's own Z", 2, 90.0f, {10, 0, 0}, {0, 1, 0}, false,
     {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
};

TEST_F(BillboardTest, FacesTheCameraAboutTheVerticalAxis) {
  int index = 0;
  for (const FacingCase& item : kFacingCases) {
    SCOPED_TRACE(item.what);
    // The index makes each object's name unique, since the objects are not destroyed between
    // cases.
    mrl::Object* object = Make("Sprite" + std::to_string(index++), BillboardXml(item.type, item.rollDeg));
    auto* billboard = object->GetComponents().Get<OC::Billboard>();
    auto* transform = object->GetComponents().Get<OC::Transform>();
    // The billboard picked up the object's Transform when it initialised.
    ASSERT_EQ(billboard->mTransform, transform);
    // Writing the marker first lets the kept cases show that facing did not write the orientation.
    transform->mOrientation = kMarker;
    billboard->FaceCamera(CameraAt(item.eye, item.up));
    if (item.keepsMarker) {
      EXPECT_EQ(transform->mOrientation, kMarker);
      continue;
    }
    // The faced orientation must be a unit quaternion before its axes are compared.
    EXPECT_NEAR(transform->mOrientation.LengthSquared(), 1.0f, 1e-5f);
    const OC::Transform::Axes axes = OC::Transform::GetAxes(transform->mOrientation);
    ExpectAxis(axes.x, item.x, "x");
    ExpectAxis(axes.y, item.y, "y");
    ExpectAxis(axes.z, item.z, "z");
  }
}

// The roll is taken when the component initialises, from the angle then.
TEST_F(BillboardTest, TheRollIsFixedWhenItInitialises) {
  mrl::Object* object = Make("Sprite", BillboardXml(2, 90.0f));
  auto* billboard = object->GetComponents().Get<OC::Billboard>();
  // Changing the angle after initialisation has no effect: the 90 degree roll set at load still
  // puts X on (0,1,0).
  billboard->mRotAngleDeg = 45.0f;
  billboard->FaceCamera(CameraAt({0, 0, 10}));
  ExpectAxis(OC::Transform::GetAxes(object->GetComponents().Get<OC::Transform>()->mOrientation).x, {0, 1, 0}, "x");
}

TEST_F(BillboardTest, MembersRoundTripThroughXml) {
  mrl::Object* object = Make("Sprite", BillboardXml(2, 12.5f));
  // Loads a copy from what the original writes, so the read and write cover the same members.
  mrl::Object* copy = Make("Copy", Written(*object));
  const auto* billboard = copy->GetComponents().Get<OC::Billboard>();
  EXPECT_EQ(billboard->mType, 2);
  EXPECT_FLOAT_EQ(billboard->mRotAngleDeg, 12.5f);
  EXPECT_NE(Written(*object).find("<BillboardType name=\"Type\">2</BillboardType>"), std::string::npos)
      << Written(*object);

  // A Billboard with no members gives type 0, no roll and an identity roll rotation.
  mrl::Object* bare = Make("Bare", "<Object><Component type=\"Transform\"/><Component type=\"Billboard\"/></Object>");
  const auto* defaults = bare->GetComponents().Get<OC::Billboard>();
  EXPECT_EQ(defaults->mType, 0);
  EXPECT_FLOAT_EQ(defaults->mRotAngleDeg, 0.0f);
  EXPECT_EQ(defaults->mRollRotation, Quaternion::IDENTITY);
}

// Listed while initialised; a destroyed billboard leaves no entry behind,
// even one initialised twice by hand.
TEST_F(BillboardTest, ListedWithTheSceneFromInitialiseToShutdown) {
  mrl::Object* object = Make("Sprite", BillboardXml(2, 0.0f));
  auto* billboard = object->GetComponents().Get<OC::Billboard>();
  EXPECT_EQ(Scene().mBillboards, std::vector<OC::Billboard*>{billboard});
  // Initialising by hand a second time adds a second entry to the scene's list.
  billboard->Initialise();
  EXPECT_EQ(Scene().mBillboards.size(), 2u);
  // One Shutdown removes only one of the two entries.
  billboard->Shutdown();
  EXPECT_EQ(Scene().mBillboards, std::vector<OC::Billboard*>{billboard});
  mrl::ObjectManager::Instance().DestroyAll();
  EXPECT_TRUE(Scene().mBillboards.empty());
}

// Without a Transform it says so and leaves the object alone; a Transform
// removed later is let go of.
TEST_F(BillboardTest, WithoutTransformItLogsAndLeavesTheObjectAlone) {
  LogCapture log;
  mrl::Object* bare =
      Make("Signpost", "<Object><Component type=\"Billboard\"><BillboardType name=\"Type\">2</BillboardType>"
                       "</Component></Object>");
  // Exactly one line names the object, at error level, and mentions the missing Transform.
  const auto lines = log.Matching("Signpost");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_NE(lines[0].text.find("Transform"), std::string::npos) << lines[0].text;
  auto* billboard = bare->GetComponents().Get<OC::Billboard>();
  EXPECT_EQ(billboard->mTransform, nullptr);
  // Facing without a Transform must do nothing and not crash.
  billboard->FaceCamera(CameraAt({0, 0, 10}));

  mrl::Object* object = Make("Sprite", BillboardXml(2, 0.0f));
  Expose(object);
  // Removing the Transform later clears the billboard's pointer to it, so the next FaceCamera has
  // nothing to write to.
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  EXPECT_EQ(object->GetComponents().Get<OC::Billboard>()->mTransform, nullptr);
  object->GetComponents().Get<OC::Billboard>()->FaceCamera(CameraAt({0, 0, 10}));
}

}  // namespace
}  // namespace tvk::test
