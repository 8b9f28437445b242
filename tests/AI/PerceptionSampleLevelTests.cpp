// The sample level as the game plays it: its script makes a noise near the
// watchman, whose script says it heard it.
#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "ObjectComponents/Perception.h"
#include "Physics/PhysicsManager.h"

namespace tvk::test {
namespace {

using PerceptionSampleLevelTest = SampleGameFixture;

TEST_F(PerceptionSampleLevelTest, TheWatchmanSaysItHeardTheLevelScriptsNoise) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  mrl::Services::Get<PhysicsManager>()->Initialise();
  ASSERT_TRUE(LoadLevel("level01"));
  mrl::Object* watchman = mrl::ObjectManager::Instance().Get(mrl::Hash("Watchman01"));
  ASSERT_NE(watchman, nullptr);
  const auto* perception = watchman->GetComponents().Get<OC::Perception>();
  ASSERT_NE(perception, nullptr);
  EXPECT_TRUE(perception->IsReceiving());

  Tick(60);
  EXPECT_EQ(log.Matching("Watchman01 heard a noise at 1|0|-4 (1) from somewhere.").size(), 1u);
  EXPECT_TRUE(log.Matching("A script error").empty());
  EXPECT_TRUE(log.Matching("Script error").empty());
  mrl::Services::Get<PhysicsManager>()->Shutdown();
}

}  // namespace
}  // namespace tvk::test
