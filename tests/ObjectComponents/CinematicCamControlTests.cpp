/*
 * Checks the cinematic camera control, which moves its object's Transform through a queue of
 * points. Each point has a travel time, an optional orientation and a zoom that pushes the point
 * back along the camera's back axis. The tests call Update by hand to trace the eased path and the
 * ratio of the current leg. They also cover waiting while another camera is active, Reset copying
 * the active camera's pose and floor offset, and the script bindings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ComponentFixture.h"
#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/CinematicCamControl.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/GameTime.h"

namespace tvk::test {
namespace {

// Object text with a Transform at the given position and a camera aimed at the given target,
// followed by any extra component elements.
std::string CameraXml(float x, float y, float z, float targetX, float targetY, float targetZ,
                      const std::string& extra = "") {
  // Builds one typed Vector3 member with its three Float32 fields, in the form object files use.
  auto vector = [](const char* name, float a, float b, float c) {
    return std::string("<Vector3 name=\"") + name + "\"><Float32 name=\"X\">" + std::to_string(a) +
           "</Float32><Float32 name=\"Y\">" + std::to_string(b) + "</Float32><Float32 name=\"Z\">" +
           std::to_string(c) + "</Float32></Vector3>";
  };
  return "<Object><Component type=\"Transform\">" + vector("Position", x, y, z) +
         "</Component><Component type=\"Type_Camera\">" + vector("Target", targetX, targetY, targetZ) +
         "</Component>" + extra + "</Object>";
}

class CinematicCamControlTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    // The camera sits at the origin looking down −Z and is made the active camera, which the
    // control needs before it moves.
    mObject = Make("Cinematic", CameraXml(0, 0, 0, 0, 0, -1, "<Component type=\"CinematicCamControl\"/>"));
    ASSERT_NE(mObject, nullptr);
    mControl = mObject->GetComponents().Get<OC::CinematicCamControl>();
    mTransform = mObject->GetComponents().Get<OC::Transform>();
    mCamera = mObject->GetComponents().Get<OC::Type_Camera>();
    mCamera->SetAsActive();
  }

  // One Update of the control with a frame of the given length.
  void Step(float seconds) { mControl->Update(mrl::GameTime(0.0, seconds)); }

  mrl::Object* mObject = nullptr;
  OC::CinematicCamControl* mControl = nullptr;
  OC::Transform* mTransform = nullptr;
  OC::Type_Camera* mCamera = nullptr;
};

TEST_F(CinematicCamControlTest, APointEasesInAndOutAndIsReachedTheFrameAfterItsTravelTime) {
  mControl->QueuePoint({10.0f, 0.0f, 0.0f}, 2.0f, 0.0f);
  // The first step only starts the leg. Each later step uses the time elapsed before it: ratios
  // 0.25, 0.5, 0.75 and 1 give 1.25, 5, 8.75 and 10. These match 2r² below half and 1−2(1−r)²
  // above it.
  const float expected[] = {0.0f, 1.25f, 5.0f, 8.75f, 10.0f};
  for (const float x : expected) {
    Step(0.5f);
    EXPECT_FLOAT_EQ(mTransform->mPosition.x, x);
  }
  EXPECT_FALSE(mControl->HasPoints());
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{10.0f, 0.0f, 0.0f}));
}

TEST_F(CinematicCamControlTest, ATravelTimeOfZeroGivesTheExactPoseWithoutNaN) {
  const Quaternion turned(0.0f, 0.0f, 1.0f, 0.0f);
  mControl->CaptureStartPose();
  mControl->AppendPoint({{1.0f, 2.0f, 3.0f}, turned, 0.0f, true});
  // With a travel time of zero the ratio is already 1, so no division by zero reaches the pose.
  EXPECT_EQ(mControl->GetPointRatio(), 1.0f);
  Step(0.016f);
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{1.0f, 2.0f, 3.0f}));
  // A y of 1 and w of 0 show the given orientation was taken exactly rather than blended.
  EXPECT_EQ(mTransform->mOrientation.y, 1.0f);
  EXPECT_EQ(mTransform->mOrientation.w, 0.0f);
  EXPECT_FALSE(std::isnan(mTransform->mOrientation.x));
}

TEST_F(CinematicCamControlTest, ASecondPointStartsFromTheFirstAndTurnsWhenItHasAnOrientation) {
  const Quaternion turned = Quaternion::CreateFromAngleAxis(1.0f, {0.0f, 1.0f, 0.0f});
  mControl->QueuePoint({2.0f, 0.0f, 0.0f}, 1.0f, 0.0f);
  mControl->AppendPoint({{2.0f, 0.0f, 4.0f}, turned, 1.0f, true});
  for (int frame = 0; frame < 3; ++frame) Step(0.5f);
  // Three steps of 0.5 on a one-second leg end exactly on the first point, which is then dropped.
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{2.0f, 0.0f, 0.0f}));
  EXPECT_EQ(mControl->GetPointCount(), 1);
  Step(0.5f);
  Step(0.5f);  // halfway along the second leg
  // The second leg starts from (2,0,0), not from the origin. At ratio 0.5 the ease is also 0.5, so
  // z is 2 of 4 and the turn is halfway.
  EXPECT_FLOAT_EQ(mTransform->mPosition.z, 2.0f);
  EXPECT_FLOAT_EQ(mTransform->mOrientation.y, Quaternion::Slerp(0.5f, Quaternion(), turned).y);
  Step(0.5f);
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{2.0f, 0.0f, 4.0f}));
  EXPECT_EQ(mTransform->mOrientation.y, turned.y);
}

TEST_F(CinematicCamControlTest, AZoomPushesThePointBackAlongTheCameraBackAxis) {
  mTransform->mOrientation = Quaternion::CreateFromAngleAxis(0.6f, {1.0f, 0.0f, 0.0f});
  mControl->QueuePoint({1.0f, 2.0f, 3.0f}, 1.0f, 0.0f);
  mControl->QueuePoint({1.0f, 2.0f, 3.0f}, 1.0f, 3.0f);
  const mrl::Vector3<float> back = mCamera->GetBackVector();
  // The second point, queued with zoom 3, lies 3 from the first. Its dot with the unit back vector
  // is also 3, so the whole shift lies along that axis.
  const mrl::Vector3<float> shift = mControl->GetPoints()[1].position - mControl->GetPoints()[0].position;
  EXPECT_NEAR(shift.Length(), 3.0f, 1e-5f);
  EXPECT_NEAR(shift.Dot(back), 3.0f, 1e-5f);
}

TEST_F(CinematicCamControlTest, PointRatioAndCountsFollowTheQueue) {
  EXPECT_EQ(mControl->GetPointRatio(), 0.0f);
  mControl->QueuePoint({4.0f, 0.0f, 0.0f}, 2.0f, 0.0f);
  Step(0.5f);
  Step(0.5f);
  // After two steps the elapsed time is 1.0 of 2, so the reported ratio is 0.5. This is one step
  // ahead of the pose, which in the first test was still at 1.25 (ratio 0.25).
  EXPECT_FLOAT_EQ(mControl->GetPointRatio(), 0.5f);
}

TEST_F(CinematicCamControlTest, QueuedPointsWaitWhileAnotherCameraIsActive) {
  mrl::Object* other = Make("Other", CameraXml(5, 5, 5, 0, 0, 0));
  other->GetComponents().Get<OC::Type_Camera>()->SetAsActive();
  mControl->QueuePoint({4.0f, 0.0f, 0.0f}, 1.0f, 0.0f);
  for (int frame = 0; frame < 4; ++frame) Step(0.5f);
  // While another camera is active the point is neither travelled nor dropped.
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(mControl->GetPointCount(), 1);
  mCamera->SetAsActive();
  for (int frame = 0; frame < 4; ++frame) Step(0.5f);
  // Four steps once the camera is active again: the first starts the leg, the third reaches x = 4,
  // and the fourth finds the queue empty.
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{4.0f, 0.0f, 0.0f}));
}

TEST_F(CinematicCamControlTest, ResetTakesTheActiveCamerasPoseAndMeasuresTheOffsetOverTheFloor) {
  // Only the floor's height of 1 matters to the offset below.
  mrl::Services::Get<LevelManager>()->GetFloorPosition() = {0.0f, 1.0f, 0.0f};
  mrl::Object* game = Make("Game", CameraXml(3, 9, 8, 3, 1, 0));
  game->GetComponents().Get<OC::Type_Camera>()->SetAsActive();
  mControl->Reset();
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{3.0f, 9.0f, 8.0f}));
  EXPECT_NEAR(mControl->mCameraOffset.x, 0.0f, 1e-5f);
  // The view ray from (3,9,8) toward (3,1,0) meets height 1 at (3,1,0), so the offset is camera
  // minus hit: (0,8,8).
  EXPECT_NEAR(mControl->mCameraOffset.y, 8.0f, 1e-5f);
  EXPECT_NEAR(mControl->mCameraOffset.z, 8.0f, 1e-5f);

  // Looking level keeps the offset it had.
  mrl::Object* level = Make("Level", CameraXml(0, 5, 0, 0, 5, -10));
  // This camera looks level and its ray never meets the floor, so Reset copies the position but
  // keeps the earlier offset.
  level->GetComponents().Get<OC::Type_Camera>()->SetAsActive();
  mControl->Reset();
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{0.0f, 5.0f, 0.0f}));
  EXPECT_NEAR(mControl->mCameraOffset.y, 8.0f, 1e-5f);
}

TEST_F(CinematicCamControlTest, ResetCopiesNothingWithoutAnActiveCameraOrItsTransform) {
  mTransform->mPosition = {1.0f, 1.0f, 1.0f};
  // With no active camera, Reset leaves the position unchanged.
  mrl::Services::Get<SceneManager>()->SetActiveCamera(nullptr);
  mControl->Reset();
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{1.0f, 1.0f, 1.0f}));

  // An active camera without a Transform has no pose to copy.
  mrl::Object* bare = Make("Bare", "<Object><Component type=\"Type_Camera\"/></Object>");
  bare->GetComponents().Get<OC::Type_Camera>()->SetAsActive();
  mControl->Reset();
  EXPECT_EQ(mTransform->mPosition, (mrl::Vector3<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(CinematicCamControlTest, TheScriptClassQueuesByCoordinatesVectorOrObject) {
  Expose(mObject);
  bind::Table::Root(VM()).SetValue("_cmp", mControl);
  Expose(Make("Marker", CameraXml(7, 0, 0, 7, 0, -1)), "_other");
  // Seven queuepoint calls yield six points because the null object queues nothing. The trailing
  // argument is the zoom, and clearpoints empties the queue.
  ASSERT_TRUE(RunScript(R"(
      got <- [_cmp.pointratio(), _cmp.haspoints()];
      _cmp.queuepoint(1, 2, 3, 1);
      local v = mrl.Vector3f(); v.X = 4;
      _cmp.queuepoint(v, 1);
      _cmp.queuepoint(_other, 1);
      _cmp.queuepoint(null, 1);
      _cmp.queuepoint(1, 2, 3, 1, 0);
      _cmp.queuepoint(v, 1, 0);
      _cmp.queuepoint(_other, 1, 0);
      got.append(_cmp.pointcount());
      got.append(_cmp.haspoints());
      _cmp.clearpoints();
      got.append(_cmp.pointcount());)"));
  EXPECT_EQ(JoinArray("got"), "0,false,6,true,0");
  // got is not among the slots TearDown deletes, so it is removed here.
  bind::Table::Root(VM()).DeleteSlot("_cmp");
  bind::Table::Root(VM()).DeleteSlot("got");
}

// Removing the camera or the Transform leaves the control idle.
TEST_F(CinematicCamControlTest, RemovingItsCameraOrTransformLeavesTheControlIdle) {
  mControl->QueuePoint({4.0f, 0.0f, 0.0f}, 1.0f, 0.0f);
  Expose(mObject);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Transform\");"));
  Step(0.5f);
  mControl->Reset();
  mControl->QueuePoint({1.0f, 0.0f, 0.0f}, 1.0f, 2.0f);
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Type_Camera\");"));
  Step(0.5f);
  mControl->Reset();
  // Neither Step nor Reset dropped the points queued before or after the removals, so both are
  // still counted.
  EXPECT_EQ(mControl->GetPointCount(), 2);
}

}  // namespace
}  // namespace tvk::test
