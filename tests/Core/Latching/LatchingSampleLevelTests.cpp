// The sample level as the game plays it: its level script names the origin
// and logs the hovered post as the pointer moves from the post in front of
// the wall to the one behind it.
#include <gtest/gtest.h>

#include "../../Tools/SampleGameFixture.h"
#include "../../Tools/ScriptTestSupport.h"
#include "Core/LatchingSystem.h"
#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "Math/RayCaster.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_Latchable.h"
#include "Physics/PhysicsManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/MouseManager.h"
#include "vlm/util/XMLObject.h"

namespace tvk::test {
namespace {

class LatchingSampleLevelTest : public SampleGameFixture {
 protected:
  // The level is unloaded and its objects destroyed before the latching and physics systems, which
  // the test started itself, are shut down.
  void TearDown() override {
    if (LevelManager* levels = mrl::Services::Get<LevelManager>()) levels->Unload();
    mrl::ObjectManager::Instance().DestroyAll();
    mrl::Services::Get<LatchingSystem>()->Shutdown();
    mrl::Services::Get<PhysicsManager>()->Shutdown();
    SampleGameFixture::TearDown();
  }

  // Moves the pointer onto the world point and plays a frame.
  void PointAt(const mrl::Vector3f& world) {
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(RayCaster::WorldToScreen(x, y, world));
    // The cast truncates the screen coordinates toward zero.
    mrl::Services::Get<vlm::MouseManager>()->OnWindowMouseMove(static_cast<int>(x), static_cast<int>(y));
    Tick();
  }
};

// Returns null for a name with no object.
mrl::Object* Named(const char* name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)); }

TEST_F(LatchingSampleLevelTest, TheLevelScriptLogsThePostInFrontButNotTheOneBehindTheWall) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  mrl::Services::Get<PhysicsManager>()->Initialise();
  LatchingSystem& latching = *mrl::Services::Get<LatchingSystem>();
  latching.Initialise();
  vlm::GameWindowSettings settings = mrl::Services::Get<vlm::GameWindow>()->GetSettings();
  // The window size is set before the level loads and before any point is projected to the screen.
  settings.WindowDimensions = {1024, 768, 32};
  mrl::Services::Get<vlm::GameWindow>()->SetWindowSettings(settings);

  ASSERT_TRUE(LoadLevel("level01"));
  ASSERT_NE(Named("LatchBehind"), nullptr);

  // A camera high above the wall, looking down.
  mrl::Object* eyeObject = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash("Eye"));
  eyeObject->GetComponents().Add<OC::Transform>();
  auto* camera = eyeObject->GetComponents().Add<OC::Type_Camera>();
  mrl::ObjectManager::Instance().InitialiseObject(eyeObject);
  auto* eye = eyeObject->GetComponents().Get<OC::Transform>();
  eye->mPosition = {-3, 14, 0.5f};
  // The camera sits at height 14 above (-3, 0, 0.5) and looks straight down, with -z as its up
  // direction.
  eye->mOrientation = Quaternion::CreateLookAt(eye->mPosition, {-3, 0, 0.5f}, {0, 0, -1});
  camera->Invalidate();
  mrl::Services::Get<SceneManager>()->SetActiveCamera(camera);

  const auto* front = Named("LatchFront")->GetComponents().Get<OC::Type_Latchable>();
  const auto* behind = Named("LatchBehind")->GetComponents().Get<OC::Type_Latchable>();
  PointAt({-2, 0.5f, 0.5f});
  EXPECT_EQ(latching.GetHovered(), front);
  PointAt({-6, 0.5f, 0.5f});
  // The post behind the wall is only force-hovered, so the level script's hover log does not name
  // it.
  EXPECT_EQ(latching.GetForceHovered(), behind);
  EXPECT_EQ(latching.GetHovered(), nullptr);
  // One more frame, so the script can log the change to hovering nothing.
  Tick();

  EXPECT_EQ(log.Matching("level01: hovering LatchFront.").size(), 1u);
  EXPECT_EQ(log.Matching("level01: hovering nothing.").size(), 1u);
  EXPECT_TRUE(log.Matching("LatchBehind.").empty());
  EXPECT_TRUE(log.Matching("A script error").empty());
}

}  // namespace
}  // namespace tvk::test
