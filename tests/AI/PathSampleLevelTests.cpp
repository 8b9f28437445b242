// The sample level's path seeker as the game plays it: once the level has
// loaded its Pathfinder finds the way to the nearer waypoint round a wall
// and its Steering walks it there, then to the other, and then it runs out
// of waypoints and stands.
#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/PathManager.h"
#include "ObjectComponents/Transform.h"
#include "Physics/PhysicsManager.h"

namespace tvk::test {
namespace {

using PathSampleLevelTest = SampleGameFixture;

TEST_F(PathSampleLevelTest, TheSeekerWalksToBothWaypointsNearerFirst) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  mrl::Services::Get<PhysicsManager>()->Initialise();
  mrl::Services::Get<PathManager>()->Initialise();
  ASSERT_TRUE(LoadLevel("level01"));
  const mrl::Object* seeker = mrl::ObjectManager::Instance().Get(mrl::Hash("PathSeeker01"));
  ASSERT_NE(seeker, nullptr);
  const mrl::Vector3f& position = seeker->GetComponents().Get<OC::Transform>()->mPosition;

  // Where the seeker stands each time its script says it reached a waypoint;
  // it never crosses the wall's cell (x −8 to −7, z 9 to 10) on the way.
  std::vector<mrl::Vector3f> reached;
  bool crossedTheWall = false;
  for (int frame = 0; frame < 60 * 30 && log.Matching("has no waypoint left").empty(); ++frame) {
    Tick();
    if (log.Matching("PathSeeker01 reached a waypoint.").size() > reached.size()) reached.push_back(position);
    if (position.x > -8.0f && position.x < -7.0f && position.z > 9.0f && position.z < 10.0f) crossedTheWall = true;
  }
  ASSERT_EQ(reached.size(), 2u);
  EXPECT_NEAR(reached[0].x, -4.5f, 0.4f);
  EXPECT_NEAR(reached[0].z, 9.5f, 0.4f);
  EXPECT_NEAR(reached[1].x, -9.5f, 0.4f);
  EXPECT_NEAR(reached[1].z, 3.5f, 0.4f);
  EXPECT_FALSE(crossedTheWall);
  EXPECT_EQ(log.Matching("PathSeeker01 found a path to -4.5|0|9.5 and walks there.").size(), 1u);
  EXPECT_EQ(log.Matching("PathSeeker01 found a path to -9.5|0|3.5 and walks there.").size(), 1u);
  EXPECT_EQ(log.Matching("PathSeeker01 has no waypoint left to walk to.").size(), 1u);
  EXPECT_TRUE(log.Matching("exceeded maximum").empty());
  EXPECT_TRUE(log.Matching("A script error").empty());
  mrl::Services::Get<PhysicsManager>()->Shutdown();
}

}  // namespace
}  // namespace tvk::test
