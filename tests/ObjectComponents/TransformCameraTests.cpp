// The Transform and the camera: matrices, the per-frame cache, the active
// camera and the script members.
#include <cmath>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Core/CacheManager.h"
#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"

namespace tvk::test {
namespace {

using TransformTest = ComponentFixture;

// Fixture for camera tests, adding a helper that builds an initialised object with a Transform and
// a camera.
class CameraTest : public ComponentFixture {
 protected:
  // A camera on an object read from XML, initialised; the window's aspect
  // ratio is 2 (the fixture's).
  static OC::Type_Camera* MakeCamera(const std::string& name, const std::string& cameraMembers,
                                     const std::string& transformMembers = "") {
    // Both member strings are spliced into the XML as written, so callers pass well-formed member
    // elements or an empty string.
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\">" + transformMembers +
                       "</Component><Component type=\"Type_Camera\">" + cameraMembers + "</Component></Object>");
    // Returns null when `Make` gives no object, so callers can assert on the result.
    return object ? object->GetComponents().Get<OC::Type_Camera>() : nullptr;
  }
};

using Rows = std::vector<std::vector<float>>;

// Compares all 16 entries, indexed as `[row][column]`, within the tolerance. `rows` must be 4 by
// 4, written row by row with the translation in the fourth row, for example `{1, 2, 3, 1}`.
void ExpectMatrix(const mrl::Matrix4& matrix, const Rows& rows, float tolerance = 1e-6f) {
  for (unsigned row = 0; row < 4; ++row)
    for (unsigned column = 0; column < 4; ++column)
      EXPECT_NEAR(matrix[row][column], rows[row][column], tolerance) << "row " << row << ", column " << column;
}

// Checks only that no entry is NaN or infinite, whatever the values are.
void ExpectFinite(const mrl::Matrix4& matrix) {
  for (unsigned row = 0; row < 4; ++row)
    for (unsigned column = 0; column < 4; ++column) EXPECT_TRUE(std::isfinite(matrix[row][column]));
}

const Rows kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// One row of the world-matrix table: the Transform inputs and the matrix they must produce.
struct WorldCase {
  const char* what;
  mrl::Vector3<float> position;
  mrl::Vector3<float> scale;
  Quaternion orientation;
  Rows expected;
};

// sqrt(0.5) ≈ 0.7071 is cos and sin of 45°. A quaternion with w and y both at this value, in the
// (w, x, y, z) order that `Quaternion` takes, turns 90° about Y.
const float kHalfRoot2 = std::sqrt(0.5f);

// Worked values: scale (2, 1, 1) at (1, 2, 3) puts 2 in the first diagonal entry and the position
// in the fourth row. The Y turn with Y scale 2 gives X axis (0, 0, -1), Y axis (0, 2, 0) and Z
// axis (1, 0, 0). An all-zero quaternion yields the identity, not NaN.
const std::vector<WorldCase> kWorldCases = {
    {"defaults", {0, 0, 0}, {1, 1, 1}, Quaternion(), kIdentity},
    {"scale (2, 1, 1) at (1, 2, 3)", {1, 2, 3}, {2, 1, 1}, Quaternion(),
     {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}},
    {"90 degrees about Y, scaled", {0, 0, 0}, {1, 2, 1}, Quaternion(kHalfRoot2, 0, kHalfRoot2, 0),
     {{0, 0, -1, 0}, {0, 2, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}},
    {"a zero orientation has the identity's axes", {0, 0, 0}, {1, 1, 1}, Quaternion(0, 0, 0, 0), kIdentity},
};

// The same Transform is reused for every case, so each case overwrites all three inputs before
// `UpdateWorldMatrix`, which also marks the matrix valid.
TEST_F(TransformTest, WorldMatrices) {
  mrl::Object* object = Make("Crate", "<Object><Component type=\"Transform\"/></Object>");
  auto* transform = object->GetComponents().Get<OC::Transform>();
  for (const WorldCase& item : kWorldCases) {
    SCOPED_TRACE(item.what);
    transform->mPosition = item.position;
    transform->mScale = item.scale;
    transform->mOrientation = item.orientation;
    transform->UpdateWorldMatrix();
    EXPECT_TRUE(transform->mWorldMatrixValid);
    ExpectMatrix(transform->mWorldMatrix, item.expected);
  }
}

// Only Scale.Y and the Orientation's W and X are given. The other scale components stay 1 and the
// other orientation components stay 0, as the expected values show. Reading the written text into
// `Copy` must give the same values.
TEST_F(TransformTest, XmlMembersRoundTrip) {
  mrl::Object* object = Make("Crate",
                             "<Object><Component type=\"Transform\">"
                             "<Vector3 name=\"Scale\"><Float32 name=\"Y\">3</Float32></Vector3>"
                             "<Quaternion name=\"Orientation\"><Float32 name=\"W\">0.5</Float32>"
                             "<Float32 name=\"X\">0.5</Float32></Quaternion></Component></Object>");
  const auto* transform = object->GetComponents().Get<OC::Transform>();
  EXPECT_EQ(transform->mScale, mrl::Vector3<float>(1, 3, 1));
  EXPECT_EQ(transform->mOrientation, Quaternion(0.5f, 0.5f, 0, 0));
  mrl::Object* copy = Make("Copy", Written(*object));
  EXPECT_EQ(copy->GetComponents().Get<OC::Transform>()->mScale, transform->mScale);
  EXPECT_EQ(copy->GetComponents().Get<OC::Transform>()->mOrientation, transform->mOrientation);
}

// A new Transform's matrix is not yet valid, yet `GetWorldMatrix` still returns the identity. A
// script position write stays unseen until `CacheManager::Update` runs with a default GameTime.
TEST_F(TransformTest, TheWorldMatrixIsRebuiltOncePerFrame) {
  mrl::Object* object = Make("Crate", "<Object><Component type=\"Transform\"/></Object>");
  auto* transform = object->GetComponents().Get<OC::Transform>();
  Expose(object);
  EXPECT_FALSE(transform->mWorldMatrixValid);
  ExpectMatrix(transform->GetWorldMatrix(), kIdentity);
  ASSERT_TRUE(RunScript("_obj.getTransform().position.X = 4;"));
  // `[3][0]` is the X translation in the fourth row: still 0 here, 4 after the cache update.
  EXPECT_EQ(transform->GetWorldMatrix()[3][0], 0.0f) << "not before the next frame";
  mrl::Services::Get<CacheManager>()->Update(mrl::GameTime());
  EXPECT_EQ(transform->GetWorldMatrix()[3][0], 4.0f);
}

// With the 90° Y turn, the forward vector's X is 1, the right vector's Z is -1 and up stays +Y. A
// script write to `orientation.W` lands straight in `mOrientation`.
TEST_F(TransformTest, AxesFromScripts) {
  mrl::Object* object = Make("Crate", "<Object><Component type=\"Transform\"/></Object>");
  object->GetComponents().Get<OC::Transform>()->mOrientation = Quaternion(kHalfRoot2, 0, kHalfRoot2, 0);
  Expose(object);
  EXPECT_NEAR(Evaluate<float>("_obj.getTransform().getforwardvector().X"), 1.0f, 1e-6f);
  EXPECT_NEAR(Evaluate<float>("_obj.getTransform().getrightvector().Z"), -1.0f, 1e-6f);
  EXPECT_NEAR(Evaluate<float>("_obj.getTransform().getupvector().Y"), 1.0f, 1e-6f);
  ASSERT_TRUE(RunScript("_obj.getTransform().orientation.W = 0.25;")) << "the orientation is the member";
  EXPECT_EQ(object->GetComponents().Get<OC::Transform>()->mOrientation.w, 0.25f);
}

TEST_F(TransformTest, ViewAndLookAtHelpers) {
  const Quaternion turn(kHalfRoot2, 0, kHalfRoot2, 0);
  const mrl::Vector3<float> p(1, 2, 3);
  // The view matrix undoes the camera's world matrix; q and 2q give the same.
  const mrl::Matrix4 view = OC::Transform::MakeViewMatrix(turn, p);
  // The translation row is −p run through the view's rotation rows: (−1, −2, −3) becomes (3, −2,
  // −1).
  ExpectMatrix(view, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}});
  // Doubling the quaternion leaves the matrix unchanged, so the orientation is normalised before
  // it is used.
  ExpectMatrix(OC::Transform::MakeViewMatrix(turn * 2.0f, p), {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}});
  ExpectMatrix(OC::Transform::MakeCameraWorldMatrix(turn, p), {{0, 0, -1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 2, 3, 1}});

  const mrl::Vector3<float> eye(0, 0, 5), target(0, 0, -5), up(0, 1, 0);
  const mrl::Matrix4 lookView = OC::Transform::MakeLookAtViewMatrix(eye, target, up);
  // `lookView` sends the eye to the origin, and the target 10 units ahead lands at z = −10, which
  // is view space's −Z.
  const mrl::Vector3<float> atEye = lookView * eye;
  const mrl::Vector3<float> atTarget = lookView * target;
  EXPECT_NEAR(atEye.LengthSquared(), 0.0f, 1e-10f);
  EXPECT_NEAR(atTarget.z, -10.0f, 1e-5f);
  const mrl::Matrix4 lookWorld = OC::Transform::MakeLookAtWorldMatrix(eye, target, up);
  // The look-at world and view matrices concatenate to the identity, so each is the inverse of the
  // other.
  ExpectMatrix(lookWorld.Concatenate(lookView), kIdentity, 1e-6f);
}

// A zero quaternion cannot be normalised. The view falls back to an identity rotation with
// translation −p = (−1, −2, −3), and a warning mentioning "normalised" is logged.
TEST_F(TransformTest, AZeroLengthOrientationGivesFiniteViewsAndALogLine) {
  LogCapture log;
  const mrl::Matrix4 view = OC::Transform::MakeViewMatrix(Quaternion(0, 0, 0, 0), {1, 2, 3});
  ExpectFinite(view);
  ExpectMatrix(view, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}});
  ExpectFinite(OC::Transform::MakeCameraWorldMatrix(Quaternion(0, 0, 0, 0), {1, 2, 3}));
  EXPECT_FALSE(log.Matching("normalised").empty());
  EXPECT_EQ(log.Matching("normalised").front().level, mrl::LOG_WARNING);
}

// With no members: FOV 45, near 0.5, far 100, up +Y. The camera joins the Type_Camera group but
// does not make itself the active camera.
TEST_F(CameraTest, DefaultsWithoutMembers) {
  OC::Type_Camera* camera = MakeCamera("Cam", "");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->mCurFOV, 45.0f);
  EXPECT_EQ(camera->mCurNearPlane, 0.5f);
  EXPECT_EQ(camera->mCurFarPlane, 100.0f);
  EXPECT_EQ(camera->mCurUp, mrl::Vector3<float>(0, 1, 0));
  EXPECT_EQ(mrl::Services::Get<SceneManager>()->GetActiveCamera(), nullptr);
  EXPECT_TRUE(mrl::ObjectManager::Instance().GetGroups().Get(mrl::Hash("Type_Camera"))->Contains(mrl::Hash("Cam")));
}

// Worked projection: f = 1/tan(45°) = 1, so `[1][1]` = 1 and `[0][0]` = f/aspect = 0.5. `[2][2]` =
// (101+1)/(1−101) = −1.02 and `[3][2]` = 2·101·1/(1−101) = −2.02. `[2][3]` = −1 carries −z into w.
TEST_F(CameraTest, ProjectionOfFov90Near1Far101Aspect2) {
  OC::Type_Camera* camera = MakeCamera(
      "Cam", "<Float32 name=\"FOV\">90</Float32><Float32 name=\"NearPlane\">1</Float32>"
             "<Float32 name=\"FarPlane\">101</Float32>");
  ExpectMatrix(camera->mProjection, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -2.02f, 0}}, 1e-6f);
}

TEST_F(CameraTest, ViewOfTheIdentityOrientationAtOneTwoThree) {
  OC::Type_Camera* camera = MakeCamera(
      "Cam", "", "<Vector3 name=\"Position\"><Float32 name=\"X\">1</Float32><Float32 name=\"Y\">2</Float32>"
                 "<Float32 name=\"Z\">3</Float32></Vector3>");
  // The view is built on demand here, and `mWorld` and `mView` are read only after that.
  camera->UpdateViewMatrix();
  ExpectMatrix(camera->mWorld, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}});
  ExpectMatrix(camera->mView, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}});
  EXPECT_EQ(camera->GetBackVector(), mrl::Vector3<float>(0, 0, 1));
  // The view-projection is the projection concatenated with the view, in that order.
  EXPECT_EQ(camera->GetViewProjectionMatrix(), camera->mProjection.Concatenate(camera->mView));

  Expose(camera->mObject);
  // `moveforward(2)` from z = 3 gives z = 1, so forward is −Z, opposite the back vector +Z.
  ASSERT_TRUE(RunScript("_obj.getType_Camera().moveforward(2);"));
  EXPECT_EQ(camera->GetPosition(), mrl::Vector3<float>(1, 2, 1));
  // A whole new vector replaces the position. Reading it back through the script gives the Y that
  // was set.
  ASSERT_TRUE(RunScript("local p = mrl.Vector3f(); p.Y = 7; _obj.getType_Camera().position = p;"));
  EXPECT_EQ(Evaluate<float>("_obj.getType_Camera().position.Y"), 7.0f);
  EXPECT_TRUE(Evaluate<bool>("_obj.getType_Camera().getobject().getname() == \"Cam\""));
}

TEST_F(CameraTest, AnOrientationOfLengthTwoIsRewrittenToUnitLength) {
  OC::Type_Camera* camera = MakeCamera("Cam", "", "<Quaternion name=\"Orientation\"><Float32 name=\"W\">2</Float32></Quaternion>");
  camera->UpdateViewMatrix();
  // `UpdateViewMatrix` writes the normalised orientation back into the Transform, so a W of 2
  // becomes (1, 0, 0, 0).
  EXPECT_EQ(camera->mObject->GetComponents().Get<OC::Transform>()->mOrientation, Quaternion(1, 0, 0, 0));
}

TEST_F(CameraTest, AZeroOrientationGivesAFiniteViewAndALogLine) {
  LogCapture log;
  OC::Type_Camera* camera = MakeCamera("Cam", "", "<Quaternion name=\"Orientation\"><Float32 name=\"W\">0</Float32></Quaternion>");
  camera->UpdateViewMatrix();
  // The view and the view-projection must both stay finite even though the orientation cannot be
  // normalised.
  ExpectFinite(camera->mView);
  ExpectFinite(camera->GetViewProjectionMatrix());
  EXPECT_TRUE(log.Contains("cannot be normalised", mrl::LOG_WARNING));
}

TEST_F(CameraTest, ATargetTurnsTheObjectToLookAtIt) {
  OC::Type_Camera* camera = MakeCamera(
      "Cam", "<Vector3 name=\"Target\"><Float32 name=\"X\">5</Float32></Vector3>");
  // A Target at (5, 0, 0) from the origin turns the camera toward +X when it is initialised.
  EXPECT_NEAR(camera->GetBackVector().x, -1.0f, 1e-6f) << "looking along +X, the back axis is -X";
  OC::Type_Camera* still = MakeCamera("Still", "<Vector3 name=\"Target\"/>");
  // An empty Target element leaves the orientation at its default.
  EXPECT_EQ(still->mObject->GetComponents().Get<OC::Transform>()->mOrientation, Quaternion());
}

// A script FOV write changes `mCurFOV` but not `mProjection`. `setasactive` rebuilds the
// projection (90° gives `[1][1]` = 1) and makes this the active camera.
TEST_F(CameraTest, ScriptFovWritesWaitForTheNextProjectionUpdate) {
  OC::Type_Camera* camera = MakeCamera("Cam", "");
  const mrl::Matrix4 before = camera->mProjection;
  Expose(camera->mObject);
  ASSERT_TRUE(RunScript("_obj.getType_Camera().fov = 90;"));
  EXPECT_EQ(camera->mCurFOV, 90.0f);
  EXPECT_EQ(camera->mProjection, before);
  ASSERT_TRUE(RunScript("_obj.getType_Camera().setasactive();"));
  EXPECT_NEAR(camera->mProjection[1][1], 1.0f, 1e-6f);
  EXPECT_EQ(mrl::Services::Get<SceneManager>()->GetActiveCamera(), camera);
}

TEST_F(CameraTest, ValuesWithoutAProjectionKeepThePreviousOneAndAreLogged) {
  struct Case {
    const char* what;
    float fov, nearPlane, farPlane, aspect;
  };
  // Each case is an input with no valid perspective projection. `UpdateProjectionMatrix` must keep
  // the previous matrix and log exactly one warning.
  const Case cases[] = {
      {"near equal to far", 45, 0.5f, 0.5f, 2},     {"no field of view", 0, 0.5f, 100, 2},
      {"no aspect ratio", 45, 0.5f, 100, 0},        {"near plane at the eye", 45, 0, 100, 2},
      {"near plane behind the eye", 45, -1, 100, 2}, {"near plane not a number", 45, NAN, 100, 2},
  };
  OC::Type_Camera* camera = MakeCamera("Cam", "");
  const mrl::Matrix4 before = camera->mProjection;
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    // A fresh capture each iteration keeps the count per case instead of adding up across cases.
    LogCapture log;
    camera->mCurFOV = item.fov;
    camera->mCurNearPlane = item.nearPlane;
    camera->mCurFarPlane = item.farPlane;
    // The aspect ratio comes from the fixture's window settings, not the camera. The last case
    // sets it back to 2.
    mWindowSettings.AspectRatio = item.aspect;
    camera->UpdateProjectionMatrix();
    EXPECT_EQ(camera->mProjection, before);
    ASSERT_EQ(log.Matching("give no projection").size(), 1u);
    EXPECT_EQ(log.Matching("give no projection").front().level, mrl::LOG_WARNING);
  }
}

TEST_F(CameraTest, ScriptPositionFieldWritesMoveTheCameraOrFailLoudly) {
  OC::Type_Camera* camera = MakeCamera("Cam", "");
  Expose(camera->mObject);
  // Field writes, including the compound `+=`, reach the Transform: X becomes 5 and Z goes from 0
  // to 2.
  ASSERT_TRUE(RunScript("_obj.getType_Camera().position.X = 5; _obj.getType_Camera().position.Z += 2;"));
  EXPECT_EQ(camera->GetPosition(), mrl::Vector3<float>(5, 0, 2));

  // A reference kept past its Transform is refused, not written.
  ASSERT_TRUE(RunScript("_result <- _obj.getType_Camera().position; _obj.removecmp(\"Transform\");"));
  // The write raises a script error, so `RunScript` returns false.
  EXPECT_FALSE(RunScript("_result.X = 1;"));

  // Without a Transform there is no position to write into.
  mrl::Object* bare = Make("Bare", "<Object><Component type=\"Type_Camera\"/></Object>");
  Expose(bare, "_other");
  // Without a Transform the script getter yields null.
  EXPECT_TRUE(Evaluate<bool>("_other.getType_Camera().position == null"));
  EXPECT_FALSE(RunScript("_other.getType_Camera().position.X = 5;"));
}

TEST_F(CameraTest, TheActiveCameraIsWrittenWithSetActiveAndClearedOnShutdown) {
  // `SetActive` false keeps this camera from becoming active on creation, so the later
  // `SetAsActive` call is the only change the listener should see from it.
  OC::Type_Camera* active = MakeCamera("Active", "<Boolean name=\"SetActive\">false</Boolean>");
  OC::Type_Camera* other = MakeCamera("Other", "");
  auto* scene = mrl::Services::Get<SceneManager>();
  struct Listener {
    void OnChanged(OC::Type_Camera* camera) { cameras.push_back(camera); }
    std::vector<OC::Type_Camera*> cameras;
  } listener;
  scene->OnActiveCameraChanged.Add<Listener, &Listener::OnChanged>(&listener);
  active->SetAsActive();
  EXPECT_EQ(scene->GetActiveCamera(), active);
  // Activation is saved too: the active camera is written with SetActive true and the other with
  // false.
  EXPECT_NE(Written(*active->mObject).find("<Boolean name=\"SetActive\">true</Boolean>"), std::string::npos);
  EXPECT_NE(Written(*other->mObject).find("<Boolean name=\"SetActive\">false</Boolean>"), std::string::npos);

  mrl::ObjectManager::Instance().Destroy(other->mObject);
  EXPECT_EQ(scene->GetActiveCamera(), active) << "another camera's shutdown leaves it";
  mrl::ObjectManager::Instance().Destroy(active->mObject);
  EXPECT_EQ(scene->GetActiveCamera(), nullptr);
  scene->OnActiveCameraChanged.Remove<Listener, &Listener::OnChanged>(&listener);
  // Exactly two notifications: the activation, then null when the active camera is destroyed.
  // Destroying the other camera sent none.
  EXPECT_EQ(listener.cameras, (std::vector<OC::Type_Camera*>{active, nullptr}));
}

// The camera is listed before its Transform, yet SetActive still takes effect on creation. Target
// (0, 0, −4) from a position of y = 2 tilts the camera downward.
TEST_F(CameraTest, ACameraListedBeforeItsTransformWorks) {
  mrl::Object* object = Make("Cam",
                             "<Object><Component type=\"Type_Camera\"><Boolean name=\"SetActive\">true</Boolean>"
                             "<Vector3 name=\"Target\"><Float32 name=\"Z\">-4</Float32></Vector3></Component>"
                             "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"Y\">2</Float32>"
                             "</Vector3></Component></Object>");
  auto* camera = object->GetComponents().Get<OC::Type_Camera>();
  EXPECT_EQ(mrl::Services::Get<SceneManager>()->GetActiveCamera(), camera);
  camera->UpdateViewMatrix();
  // `[3][1]` is the Y translation, so the camera read the position from the Transform listed after
  // it.
  EXPECT_EQ(camera->mWorld[3][1], 2.0f);
  camera->MoveForward(1.0f);
  EXPECT_LT(camera->GetPosition().y, 2.0f) << "it looks down at its target";
  EXPECT_LT(camera->GetPosition().z, 0.0f);
}

// Without a Transform one error naming both the object and the component is logged. Moves and
// `SetPosition` do nothing, the position reads zero, the view-projection stays finite and `LookAt`
// returns the default quaternion.
TEST_F(CameraTest, ACameraWithoutATransformSaysSoAndStaysInert) {
  LogCapture log;
  mrl::Object* object = Make("Lonely", "<Object><Component type=\"Type_Camera\"/></Object>");
  auto* camera = object->GetComponents().Get<OC::Type_Camera>();
  const auto errors = log.Matching("needs a Transform");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("Lonely"), std::string::npos);
  EXPECT_NE(errors[0].text.find("Type_Camera"), std::string::npos);
  camera->MoveForward(3.0f);
  camera->MoveRight(3.0f);
  camera->SetPosition({1, 1, 1});
  EXPECT_EQ(camera->GetPosition(), mrl::Vector3<float>(0, 0, 0));
  ExpectFinite(camera->GetViewProjectionMatrix());
  EXPECT_EQ(camera->LookAt({1, 0, 0}), Quaternion());
}

// The default camera is named OBJ_DefaultCamera, initialised, with FOV 45, near 0.1, far 500, at
// (0, 5, 16). A second create returns the same camera, `Unload` keeps it and `Shutdown` destroys
// it.
TEST_F(CameraTest, TheLevelManagersDefaultCameraLooksAtTheOriginAndOutlivesUnloads) {
  auto* levels = mrl::Services::Get<LevelManager>();
  levels->CreateDefaultCamera();
  OC::Type_Camera* camera = levels->GetDefaultCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->mObject->GetName().GetText(), "OBJ_DefaultCamera");
  EXPECT_TRUE(camera->IsInitialised());
  EXPECT_EQ(camera->mCurFOV, 45.0f);
  EXPECT_EQ(camera->mCurNearPlane, 0.1f);
  EXPECT_EQ(camera->mCurFarPlane, 500.0f);
  EXPECT_EQ(camera->GetPosition(), mrl::Vector3<float>(0, 5, 16));
  const mrl::Vector3<float> back = camera->GetBackVector();
  // The back vector matches the normalised position (0, 5, 16) in Y and Z, so the camera faces the
  // origin.
  const mrl::Vector3<float> expected = mrl::Vector3<float>(0, 5, 16).GetNormalised();
  EXPECT_NEAR(back.y, expected.y, 1e-5f);
  EXPECT_NEAR(back.z, expected.z, 1e-5f);
  levels->CreateDefaultCamera();
  EXPECT_EQ(levels->GetDefaultCamera(), camera) << "made once";
  levels->Unload();
  EXPECT_NE(mrl::ObjectManager::Instance().Get(mrl::Hash("OBJ_DefaultCamera")), nullptr);
  levels->Shutdown();
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("OBJ_DefaultCamera")), nullptr);
}

}  // namespace
}  // namespace tvk::test
