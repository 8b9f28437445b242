// The sample level as the game plays it: its ball rolls into the wall, its
// script says when the contact begins and ends.
#include "SampleLevelFixture.h"

namespace tvk::test {
namespace {

using PhysicsSampleLevelTest = SampleLevelFixture;

TEST_F(PhysicsSampleLevelTest, TheBallRollsIntoTheWallAndItsScriptLogsEnterAndLeave) {
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(LoadLevel01());
  ASSERT_NE(mrl::ObjectManager::Instance().Get(mrl::Hash("Ball01")), nullptr);
  EXPECT_TRUE(mrl::Services::Get<PhysicsManager>()->mEnabled);

  // From x = 0 at 2 units a second the ball meets the wall's face at
  // x = -3 after about 1.35 s, bounces and is clear again a frame later.
  Frames(180);
  const auto hits = log.Matching("Ball01 hit Wall01.");
  const auto leaves = log.Matching("Ball01 left Wall01.");
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_EQ(leaves.size(), 1u);
  EXPECT_TRUE(log.Matching("A script error").empty());
  mrl::Services::Get<PhysicsManager>()->Shutdown();
}

}  // namespace
}  // namespace tvk::test
