// The sample level's formation as the game plays it: six units join the
// formation manager, whose leader walks towards the player Ruveveve, halts
// 1.0 from it (2.5 ring radii of 0.4) and stays still, with the units on
// their ring round it.
#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/FormationManager.h"
#include "AI/PathManager.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "Physics/PhysicsManager.h"

namespace tvk::test {
namespace {

using FormationSampleLevelTest = SampleGameFixture;

mrl::Vector3<float> PositionOf(const char* name) {
  const mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(name));
  return object ? object->GetComponents().Get<OC::Transform>()->mPosition : mrl::Vector3<float>{1e6f, 0.0f, 1e6f};
}

float HorizontalDistance(const mrl::Vector3<float>& a, const mrl::Vector3<float>& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

TEST_F(FormationSampleLevelTest, SixUnitsFollowALeaderThatHaltsOneFromThePlayer) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  mrl::Services::Get<PhysicsManager>()->Initialise();
  mrl::Services::Get<PathManager>()->Initialise();
  ASSERT_TRUE(LoadLevel("level01"));
  Tick(1);
  FormationManager& formations = *mrl::Services::Get<FormationManager>();
  ASSERT_EQ(formations.GetUnits().size(), 6u);
  EXPECT_FLOAT_EQ(formations.GetFormation().mRadius, 0.4f);
  mrl::Object* leader = formations.GetLeader();
  ASSERT_NE(leader, nullptr);
  const Body& leaderBody = *leader->GetComponents().Get<OC::Physics>()->GetBody();
  const mrl::Vector3<float> player = PositionOf("Ruveveve");

  int frames = 0;
  while (frames < 1800 && HorizontalDistance(PositionOf(FormationManager::kLeaderName), player) >= 1.0f) {
    Tick(1);
    ++frames;
  }
  ASSERT_LT(frames, 1800) << "the leader never came within 1.0 of the player";
  // Halted: it stays within the distance, still, while the units gather.
  Tick(180);
  const mrl::Vector3<float> halted = PositionOf(FormationManager::kLeaderName);
  EXPECT_LT(HorizontalDistance(halted, player), 1.0f);
  EXPECT_GT(HorizontalDistance(halted, player), 0.8f);
  EXPECT_EQ(leaderBody.mVelocity, mrl::Vector3<float>(0.0f, 0.0f, 0.0f));
  Tick(30);
  EXPECT_EQ(PositionOf(FormationManager::kLeaderName), halted);
  for (int unit = 1; unit <= 6; ++unit) {
    const std::string name = "FormationUnit0" + std::to_string(unit);
    EXPECT_LT(HorizontalDistance(PositionOf(name.c_str()), halted), 0.8f) << name;
  }
  EXPECT_TRUE(log.Matching("A script error").empty());
  EXPECT_TRUE(log.Matching("FormationManager").empty());
}

}  // namespace
}  // namespace tvk::test
