// The sample level's steered sphere as the game plays it: the level script
// sends it along a path round three walls, and its script says when it has
// arrived.
#include <gtest/gtest.h>

#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/PathManager.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "Physics/Body.h"
#include "ObjectComponents/Transform.h"
#include "Physics/PhysicsManager.h"

namespace tvk::test {
namespace {

using SteeringSampleLevelTest = SampleGameFixture;

TEST_F(SteeringSampleLevelTest, TheSteererWalksRoundTheWallsAndArrives) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  mrl::Services::Get<PhysicsManager>()->Initialise();
  mrl::Services::Get<PathManager>()->Initialise();
  ASSERT_TRUE(LoadLevel("level01"));
  mrl::Object* steerer = mrl::ObjectManager::Instance().Get(mrl::Hash("Steerer01"));
  ASSERT_NE(steerer, nullptr);
  const mrl::Vector3f& position = steerer->GetComponents().Get<OC::Transform>()->mPosition;

  // The walls fill x −10 to −7 at z −8 to −7: the walk crosses that row
  // outside them.
  bool crossedTheWalls = false;
  for (int frame = 0; frame < 60 * 30 && log.Matching("Steerer01 reached its target.").empty(); ++frame) {
    const float zBefore = position.z;
    Tick();
    if ((zBefore < -7.5f) != (position.z < -7.5f) && position.x > -10.3f && position.x < -6.7f) crossedTheWalls = true;
  }
  EXPECT_EQ(log.Matching("Steerer01 reached its target.").size(), 1u);
  EXPECT_FALSE(crossedTheWalls);
  EXPECT_NEAR(position.x, -8.5f, 0.35f);
  EXPECT_NEAR(position.z, -5.5f, 0.35f);
  // Its script then brakes it to a stand.
  const OC::Steering& steering = *steerer->GetComponents().Get<OC::Steering>();
  EXPECT_EQ(steering.GetGoal().mFlags, static_cast<mrl::Uint32>(GOAL_VELOCITY));
  Tick(30);
  const OC::Physics& physics = *steerer->GetComponents().Get<OC::Physics>();
  EXPECT_LT(physics.GetBody()->mVelocity.Length(), 0.01f);
  EXPECT_EQ(log.Matching("Steerer01 reached its target.").size(), 1u);
  EXPECT_TRUE(log.Matching("A script error").empty());
  mrl::Services::Get<PhysicsManager>()->Shutdown();
}

}  // namespace
}  // namespace tvk::test
