// The first-person camera in a running game, with keys and pointer moves
// made up at the platform layer, so they take the window's real path to the
// keyboard and mouse managers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../../Tools/ScriptTestSupport.h"
#include "ComponentFixture.h"
#include "RunningGameFixture.h"
#include "Core/OCUpdateDrawHandler.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/FPSCamControl.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/ObjectManager.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::test {
namespace {

namespace synthetic = vlm::platform::synthetic;

// It is compared with EXPECT_EQ, so the pitch at its limit has to equal this float exactly.
constexpr float kHalfPi = 1.5707964f;

// A running game with two first-person cameras: "Eye", active and under test, and "Other",
// inactive, used to take the active role away from it.
class FPSCamControlTest : public RunningGameFixture {
 protected:
  // Tests are skipped without a display. The update handler is switched on by hand because no
  // level load is there to switch it on, and without it the components would never update.
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "needs a display";
    mScratch = std::make_unique<ScratchFolder>("tvk_fps_camera");
    ASSERT_TRUE(Start());
    // No level here: the component update set runs as after a level load.
    mrl::Services::Get<OCUpdateDrawHandler>()->mEnabled = true;
    mControl = MakeCamera("Eye", true);
    mOther = MakeCamera("Other", false);
    ASSERT_NE(mControl, nullptr);
  }
  // The game is shut down by the base TearDown first, and the scratch folder is removed only after
  // that.
  void TearDown() override {
    RunningGameFixture::TearDown();
    mScratch.reset();
  }

  // The object comes from XML with a Transform, a camera made active or not by its SetActive
  // Boolean, and the control; it is null when the XML gives no object, and otherwise it is
  // initialised before its control is returned.
  static OC::FPSCamControl* MakeCamera(const std::string& name, bool active) {
    mrl::Object* object =
        ReadObject(name, "<Object><Component type=\"Transform\"/><Component type=\"Type_Camera\"><Boolean "
                         "name=\"SetActive\">" +
                             std::string(active ? "true" : "false") +
                             "</Boolean></Component><Component type=\"FPSCamControl\"/></Object>");
    if (!object) return nullptr;
    mrl::ObjectManager::Instance().InitialiseObject(object);
    return object->GetComponents().Get<OC::FPSCamControl>();
  }

  vlm::MouseManager& Mouse() { return mGame->GetMouseManager(); }
  // The result is only valid once SetUp has made mControl.
  OC::Transform& Camera() { return *mControl->mTransform; }

  // A locked pointer moved by (dx, dy) from the window's centre and pulled
  // back, as the desktop reports it.
  void MovePointer(int dx, int dy) {
    const vlm::GameWindowSize& size = mGame->GetWindow().GetWindowDimensions();
    const int x = static_cast<int>(size.Width / 2), y = static_cast<int>(size.Height / 2);
    synthetic::MouseMotion(Native(), x + dx, y + dy);
    synthetic::MouseMotion(Native(), x, y);
  }
  std::unique_ptr<ScratchFolder> mScratch;
  OC::FPSCamControl* mControl = nullptr;
  OC::FPSCamControl* mOther = nullptr;
};

// Each of the three components is checked on its own against the tolerance.
void ExpectNear(const mrl::Vector3<float>& actual, const mrl::Vector3<float>& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// 60 frames of 1/60 s make one second at 5 units a second, and the view faces -Z; the frame after
// the release shows that the camera has stopped moving.
TEST_F(FPSCamControlTest, WHeldForOneSecondMovesFiveUnitsAlongTheView) {
  Key("W", true);
  Frames(60);
  Key("W", false);
  Frames(1);
  ExpectNear(Camera().mPosition, {0, 0, -5});
}

// With all four keys held, advance and strafe cancel to 0; with A released only D is left, giving
// strafe 1, and 30 frames of 0.5 s at 5 units a second move the camera to X 2.5.
TEST_F(FPSCamControlTest, OpposedKeysCancelAndReleasingOneMovesTheOtherWay) {
  Key("W", true);
  Key("S", true);
  Key("A", true);
  Key("D", true);
  Frames(30);
  EXPECT_EQ(mControl->mAdvance, 0.0f);
  EXPECT_EQ(mControl->mStrafe, 0.0f);
  ExpectNear(Camera().mPosition, {0, 0, 0});
  Key("A", false);
  Frames(30);
  EXPECT_EQ(mControl->mStrafe, 1.0f);
  ExpectNear(Camera().mPosition, {2.5f, 0, 0});
  for (const char* key : {"W", "S", "D"}) Key(key, false);
  Frames(1);
  EXPECT_EQ(mControl->mAdvance, 0.0f);
  EXPECT_EQ(mControl->mStrafe, 0.0f);
}

// Moving the pointer up by 300 pitches the camera above 0.3 rad, yet Space still moves the camera
// only along Y: 0.5 s gives 2.5; one second of C then gives 2.5 - 5 = -2.5.
TEST_F(FPSCamControlTest, SpaceRisesStraightUpWhateverThePitch) {
  MovePointer(0, -300);
  Frames(1);
  ASSERT_GT(mControl->mPitchAngle, 0.3f);
  Key("Space", true);
  Frames(30);
  Key("Space", false);
  Frames(1);
  ExpectNear(Camera().mPosition, {0, 2.5f, 0});
  Key("C", true);
  Frames(60);
  ExpectNear(Camera().mPosition, {0, -2.5f, 0});
}

// 10 pixels down turn the pitch by -10/60 × 0.1 ≈ -0.0167 rad. With a sensitivity of 1000 the next
// move overshoots and stops at the quarter turn, and a further move changes neither the angle nor
// the pitch quaternion, so the view points straight up.
TEST_F(FPSCamControlTest, MouseLookTurnsThePitchAndStopsAtAQuarterTurn) {
  MovePointer(0, 10);
  Frames(1);
  EXPECT_NEAR(mControl->mPitchAngle, -10.0f / 60.0f * 0.1f, 1e-6f);
  // Moving down turns the camera down: its view drops below the horizon.
  EXPECT_LT(-OC::Transform::GetAxes(Camera().mOrientation).z.y, 0.0f);

  mControl->mSensitivity = 1000.0f;
  MovePointer(0, -10);
  Frames(1);
  EXPECT_EQ(mControl->mPitchAngle, kHalfPi);
  const Quaternion atTheTop = mControl->mPitch;
  MovePointer(0, -10);
  Frames(1);
  EXPECT_EQ(mControl->mPitchAngle, kHalfPi);
  EXPECT_EQ(mControl->mPitch, atTheTop);
  const float up = -OC::Transform::GetAxes(Camera().mOrientation.GetNormalised()).z.y;
  EXPECT_NEAR(up, 1.0f, 1e-5f);
}

// A fast mouse reports several motions in one frame: the turn takes them all.
TEST_F(FPSCamControlTest, EveryMotionOfAFrameTurnsTheCamera) {
  MovePointer(0, 10);
  MovePointer(0, 10);
  MovePointer(0, 5);
  Frames(1);
  EXPECT_NEAR(mControl->mPitchAngle, -25.0f / 60.0f * 0.1f, 1e-6f);
  Frames(1);
  EXPECT_NEAR(mControl->mPitchAngle, -25.0f / 60.0f * 0.1f, 1e-6f) << "the motion is used once";
}

// The lock follows whichever first-person camera is active; destroying the active one, or clearing
// the active camera, releases the lock and shows the cursor, and making Eye active again locks the
// pointer again.
TEST_F(FPSCamControlTest, TheMouseIsLockedExactlyWhileItsCameraIsActive) {
  EXPECT_TRUE(Mouse().IsLocked());
  EXPECT_FALSE(Mouse().IsCursorShown());
  // Another first-person camera takes the lock over, whichever control
  // hears the change first.
  mOther->mCamera->SetAsActive();
  EXPECT_FALSE(mControl->mMouseLocked);
  EXPECT_TRUE(mOther->mMouseLocked);
  EXPECT_TRUE(Mouse().IsLocked());
  mControl->mCamera->SetAsActive();
  EXPECT_TRUE(Mouse().IsLocked());
  EXPECT_TRUE(mControl->mMouseLocked);
  mOther->mCamera->SetAsActive();
  EXPECT_TRUE(Mouse().IsLocked());
  mrl::ObjectManager::Instance().Destroy(mOther->mObject);
  mOther = nullptr;
  EXPECT_FALSE(Mouse().IsLocked());
  EXPECT_TRUE(Mouse().IsCursorShown());
  mControl->mCamera->SetAsActive();
  EXPECT_TRUE(Mouse().IsLocked());
  EXPECT_FALSE(Mouse().IsCursorShown());
  mrl::Services::Get<SceneManager>()->SetActiveCamera(nullptr);
  EXPECT_FALSE(Mouse().IsLocked());
}

// While Other is active, Eye's control keeps no pointer deltas and does not move, but it still
// counts W as held; once Eye is active, 6 frames of 0.1 s at 5 units a second give Z -0.5 and no
// turn at all.
TEST_F(FPSCamControlTest, WhileAnotherCameraIsActiveMovesAreIgnoredAndKeysCounted) {
  mOther->mCamera->SetAsActive();
  MovePointer(40, 40);
  Key("W", true);
  Frames(2);
  EXPECT_EQ(mControl->mMouseDeltaX, 0);
  EXPECT_EQ(mControl->mMouseDeltaY, 0);
  EXPECT_EQ(mControl->mAdvance, 1.0f);
  ExpectNear(Camera().mPosition, {0, 0, 0});
  EXPECT_EQ(mControl->mPitchAngle, 0.0f);
  mControl->mCamera->SetAsActive();
  Frames(6);
  Key("W", false);
  Frames(1);
  ExpectNear(Camera().mPosition, {0, 0, -0.5f});
  EXPECT_EQ(mControl->mPitchAngle, 0.0f) << "the moves made meanwhile are not applied later";
}

}  // namespace
}  // namespace tvk::test
