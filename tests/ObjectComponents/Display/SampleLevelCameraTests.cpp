// The sample level's cameras as the game runs them: its first-person camera
// is active when the level has loaded and flies with the keys, and the
// level script's Tab handler makes the isometric, then the third-person
// camera active.
#include <gtest/gtest.h>

#include "../../Tools/ScriptTestSupport.h"
#include "RunningGameFixture.h"
#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "Math/BoundingBox.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

class SampleLevelCameraTest : public SampleLevelGameFixture {
 protected:
  static OC::Type_Camera* CameraOf(const char* name) {
    const mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(name));
    return object ? object->GetComponents().Get<OC::Type_Camera>() : nullptr;
  }
  static OC::Type_Camera* ActiveCamera() { return mrl::Services::Get<SceneManager>()->GetActiveCamera(); }

  LogCapture mLog;
};

// What the window shows from the first-person camera at load: the lit floor
// and crates over most of the frame, and the red point light's glow on the
// floor somewhere.
TEST_F(SampleLevelCameraTest, TheFirstPersonCameraShowsTheLitLevel) {
  Frames(3);
  const vlm::GameWindowSize size = WindowSize();
  const std::vector<uint8_t> pixels =
      DrawAndReadWindow(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height));
  size_t lit = 0, red = 0;
  for (size_t at = 0; at + 3 < pixels.size(); at += 4) {
    const int r = pixels[at], g = pixels[at + 1], b = pixels[at + 2];
    if (r + g + b > 60) ++lit;
    if (r > g + 40 && r > b + 40) ++red;
  }
  const size_t count = pixels.size() / 4;
  EXPECT_GT(lit, count / 4) << "lit " << lit << " of " << count;
  EXPECT_GT(red, 0u);
}

// The floor covers the level's whole grid and the first-person camera
// starts over it: after flying forward for two seconds (ten units) most of
// the lower half of the view still shows lit floor (and the objects on it),
// not the black beyond its edge.
TEST_F(SampleLevelCameraTest, TheFirstPersonCameraStartsOverTheFloorThatCoversTheGrid) {
  mrl::Object* floor = mrl::ObjectManager::Instance().Get(mrl::Hash("Floor01"));
  ASSERT_NE(floor, nullptr);
  const BoundingBox box = floor->GetComponents().Get<OC::Model>()->GetWorldBoundingBox();
  const LevelSystem& grid = mrl::Services::Get<LevelManager>()->mSystem;
  const float west = -grid.GetOriginX();
  const float north = -grid.GetOriginZ();
  const float east = west + static_cast<float>(grid.GetWidth()) * grid.GetSquareSize();
  const float south = north + static_cast<float>(grid.GetHeight()) * grid.GetSquareSize();
  EXPECT_LE(box.mMin.x, west + 0.01f);
  EXPECT_GE(box.mMax.x, east - 0.01f);
  EXPECT_LE(box.mMin.z, north + 0.01f);
  EXPECT_GE(box.mMax.z, south - 0.01f);

  OC::Type_Camera* fly = CameraOf("FlyCam01");
  ASSERT_NE(fly, nullptr);
  ASSERT_EQ(ActiveCamera(), fly);
  const mrl::Vector3<float>& eye = fly->mObject->GetComponents().Get<OC::Transform>()->mPosition;
  const auto overTheFloor = [&] {
    return eye.x > box.mMin.x && eye.x < box.mMax.x && eye.z > box.mMin.z && eye.z < box.mMax.z;
  };
  EXPECT_TRUE(overTheFloor()) << eye.x << ", " << eye.z;
  Key("W", true);
  Frames(120);
  Key("W", false);
  Frames(2);
  EXPECT_TRUE(overTheFloor()) << eye.x << ", " << eye.z;

  const vlm::GameWindowSize size = WindowSize();
  const GLsizei width = static_cast<GLsizei>(size.Width);
  const GLsizei lowerHalf = static_cast<GLsizei>(size.Height / 2);
  const std::vector<uint8_t> pixels = DrawAndReadWindow(0, 0, width, lowerHalf);
  size_t lit = 0;
  for (size_t at = 0; at + 3 < pixels.size(); at += 4)
    if (pixels[at] + pixels[at + 1] + pixels[at + 2] > 30) ++lit;
  EXPECT_GT(lit, pixels.size() / 4 / 2) << "lit " << lit << " of " << pixels.size() / 4;
}

TEST_F(SampleLevelCameraTest, TheFirstPersonCameraFliesAndTabCyclesTheCameras) {
  OC::Type_Camera* fly = CameraOf("FlyCam01");
  ASSERT_NE(fly, nullptr);
  ASSERT_EQ(ActiveCamera(), fly);
  Frames(2);
  const OC::Transform& flyTransform = *fly->mObject->GetComponents().Get<OC::Transform>();
  const mrl::Vector3<float> start = flyTransform.mPosition;
  const mrl::Vector3<float> view = -OC::Transform::GetAxes(flyTransform.mOrientation.GetNormalised()).z;

  Key("W", true);
  Frames(12);
  Key("W", false);
  Frames(2);
  const mrl::Vector3<float> moved = flyTransform.mPosition - start;
  EXPECT_NEAR(moved.Length(), 1.0f, 0.1f);
  EXPECT_GT(moved.GetNormalised().Dot(view), 0.999f) << "along its view";

  Press("Tab");
  Frames(1);
  EXPECT_EQ(ActiveCamera(), CameraOf("IsoCam01"));
  Press("Tab");
  Frames(1);
  EXPECT_EQ(ActiveCamera(), CameraOf("ChaseCam01"));
  Press("Tab");
  Frames(1);
  EXPECT_EQ(ActiveCamera(), fly);
  EXPECT_TRUE(mLog.Matching("A script error").empty());
}

// The isometric and the third-person camera follow the walking block.
TEST_F(SampleLevelCameraTest, TheFollowingCamerasKeepUpWithTheWalker) {
  const mrl::Object* walker = mrl::ObjectManager::Instance().Get(mrl::Hash("Walker01"));
  ASSERT_NE(walker, nullptr);
  const OC::Transform& walkerTransform = *walker->GetComponents().Get<OC::Transform>();
  for (const char* name : {"IsoCam01", "ChaseCam01"}) {
    SCOPED_TRACE(name);
    OC::Type_Camera* camera = CameraOf(name);
    ASSERT_NE(camera, nullptr);
    camera->SetAsActive();
    // Four seconds of play, in frames of 1/20 s: the full-screen frame is
    // what costs, and the cameras follow by time, not by frame.
    Frames(80, 3 * kFrame);
    const mrl::Vector3<float> position = camera->mObject->GetComponents().Get<OC::Transform>()->mPosition;
    const float distance = (position - walkerTransform.mPosition).Length();
    EXPECT_GT(distance, 2.0f);
    EXPECT_LT(distance, 16.0f);
    const mrl::Vector3<float> view =
        -OC::Transform::GetAxes(camera->mObject->GetComponents().Get<OC::Transform>()->mOrientation).z;
    EXPECT_GT(view.Dot((walkerTransform.mPosition - position).GetNormalised()), 0.9f) << "it faces the walker";
  }
  EXPECT_TRUE(mLog.Matching("A script error").empty());
}

}  // namespace
}  // namespace tvk::test
