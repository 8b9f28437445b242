/*
 * Checks the sample game end to end. The fixture gives both input filters every layer. The test
 * starts scripts and the scripted-event system, makes the level manager's default camera active,
 * loads level01, then presses P and ticks at 30 frames a second until no batch is left. It expects
 * the press to queue exactly one batch, which takes the cut-scene filter layer and the cut-scene
 * camera. A second press must queue nothing. At the end the level's own camera must be active
 * again, Beacon01 must be back where it started, and no script error may be logged. TearDown shuts
 * the event system down before the game fixture's own teardown.
 */
#include <gtest/gtest.h>

#include "../../Tools/SampleGameFixture.h"
#include "../../Tools/ScriptTestSupport.h"
#include "Core/ScriptedEventSystem.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "vlm/Input/InputFilter.h"

namespace tvk::test {
namespace {

// The sample game: level01 loads, its level script starts the sample cut
// scene on the key P, and the scene plays through and gives everything back.
class SampleCutsceneTest : public SampleGameFixture {
 protected:
  void SetUp() override {
    SampleGameFixture::SetUp();
    // Both filters are sized to the full layer count, so FILTER_CUTSCENE is a layer that the test
    // can read on each manager.
    mGame->GetKeyboardManager().GetFilter().Resize(vlm::kFilterLayerCount);
    mGame->GetMouseManager().GetFilter().Resize(vlm::kFilterLayerCount);
  }
  void TearDown() override {
    // Shutdown is called only if the service exists; it ends any batch a failed test left running
    // before the game fixture tears down.
    if (ScriptedEventSystem* events = mrl::Services::Get<ScriptedEventSystem>()) events->Shutdown();
    SampleGameFixture::TearDown();
  }
};

TEST_F(SampleCutsceneTest, TheKeyPPlaysTheSampleCutSceneAndItGivesInputAndCameraBack) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  ScriptedEventSystem& events = *mrl::Services::Get<ScriptedEventSystem>();
  // The event system is initialised here, before the level loads, so its cut-scene camera exists
  // by the time P is pressed.
  events.Initialise();
  LevelManager& levels = *mrl::Services::Get<LevelManager>();
  levels.CreateDefaultCamera();
  ASSERT_NE(levels.GetDefaultCamera(), nullptr);
  levels.GetDefaultCamera()->SetAsActive();

  ASSERT_TRUE(LoadLevel("level01"));
  // One tick lets the level's setup run, so the camera read next is the one the level made active,
  // not the default camera.
  mGame->Tick(1.0 / 60.0);
  // The level makes its first-person camera active; the cut scene gives that one back.
  OC::Type_Camera* gameCamera = mrl::Services::Get<SceneManager>()->GetActiveCamera();
  ASSERT_NE(gameCamera, nullptr);
  const mrl::Object* beacon = mrl::ObjectManager::Instance().Get(mrl::Hash("Beacon01"));
  ASSERT_NE(beacon, nullptr);
  // The beacon's start position is kept to prove that the whole scene leaves it in place.
  const mrl::Vector3<float> beaconStart = beacon->GetComponents().Get<OC::Transform>()->mPosition;

  // Key down then key up through the window handlers act as a real press. The batch is queued at
  // once, which is why the count is asserted before any tick.
  mGame->GetKeyboardManager().OnWindowKeyDown(vlm::Key::P);
  mGame->GetKeyboardManager().OnWindowKeyUp(vlm::Key::P);
  ASSERT_EQ(events.GetBatchCount(), 1u);
  // One 1/30 s frame is enough for the batch's opening steps to take the cut-scene layer and
  // camera.
  mGame->Tick(1.0 / 30.0);
  EXPECT_TRUE(log.Contains("level01: a cut scene holds the input."));
  EXPECT_TRUE(mGame->GetKeyboardManager().GetFilter().IsActive(vlm::FILTER_CUTSCENE));
  EXPECT_EQ(mrl::Services::Get<SceneManager>()->GetActiveCamera(), ScriptedEventSystem::GetCamera());
  // A second press while it plays starts nothing.
  mGame->GetKeyboardManager().OnWindowKeyDown(vlm::Key::P);
  mGame->GetKeyboardManager().OnWindowKeyUp(vlm::Key::P);
  EXPECT_EQ(events.GetBatchCount(), 1u);

  // At most 450 frames (15 s at 30 frames a second), so a batch that never ends fails the checks
  // below rather than hanging the test.
  for (int frame = 0; frame < 30 * 15 && events.GetBatchCount() > 0; ++frame) mGame->Tick(1.0 / 30.0);
  EXPECT_EQ(events.GetBatchCount(), 0u);
  EXPECT_TRUE(log.Contains("level01: the cut scene gave the input back."));
  EXPECT_FALSE(mGame->GetKeyboardManager().GetFilter().IsActive(vlm::FILTER_CUTSCENE));
  EXPECT_EQ(mrl::Services::Get<SceneManager>()->GetActiveCamera(), gameCamera);
  EXPECT_EQ(beacon->GetComponents().Get<OC::Transform>()->mPosition, beaconStart);
  // The run must not have logged a script error, nor the text "nothing appended".
  EXPECT_FALSE(log.Contains("script error"));
  EXPECT_FALSE(log.Contains("A script error"));
  EXPECT_FALSE(log.Contains("nothing appended"));
}

}  // namespace
}  // namespace tvk::test
