// The sample level's path seeker as the game plays it: once the level has
// loaded it finds its way to the nearer waypoint round a wall, then to the
// other, then runs out of waypoints.
#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/PathManager.h"

namespace tvk::test {
namespace {

using PathSampleLevelTest = SampleGameFixture;

TEST_F(PathSampleLevelTest, TheSeekerVisitsBothWaypointsNearerFirst) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  mrl::Services::Get<PathManager>()->Initialise();
  ASSERT_TRUE(LoadLevel("level01"));
  Tick(10);

  const auto first = log.Matching("PathSeeker01 found a path to -4.5|0|9.5.");
  const auto second = log.Matching("PathSeeker01 found a path to -9.5|0|3.5.");
  const auto none = log.Matching("PathSeeker01 has no waypoint left to walk to.");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  ASSERT_EQ(none.size(), 1u);
  const auto& messages = log.Messages();
  const auto position = [&](const std::string& text) {
    for (size_t i = 0; i < messages.size(); ++i)
      if (messages[i].text.find(text) != std::string::npos) return i;
    return messages.size();
  };
  EXPECT_LT(position("-4.5|0|9.5"), position("-9.5|0|3.5"));
  EXPECT_LT(position("-9.5|0|3.5"), position("no waypoint left"));
  EXPECT_TRUE(log.Matching("A script error").empty());
}

}  // namespace
}  // namespace tvk::test
