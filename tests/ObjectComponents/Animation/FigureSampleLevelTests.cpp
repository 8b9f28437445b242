// The sample level's jointed figure as the game plays it: its script walks
// it round its loop, its mover picks idle, walk and run from the body's
// speed and the controller plays them.
#include <algorithm>
#include <gtest/gtest.h>

#include "../../Tools/SampleGameFixture.h"
#include "../../Tools/ScriptTestSupport.h"
#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/AnimationMover.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

using FigureSampleLevelTest = SampleGameFixture;

TEST_F(FigureSampleLevelTest, TheFigureStandsStrikesWalksAndRunsRoundItsLoop) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  ASSERT_TRUE(LoadLevel("level01"));
  mrl::Object* figure = mrl::ObjectManager::Instance().Get(mrl::Hash("Figure01"));
  ASSERT_NE(figure, nullptr);
  auto* controller = figure->GetComponents().Get<OC::AnimationController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetBoneCount(), 17u);
  for (const char* clip : {"Idle", "Walk", "Move", "Attack"}) EXPECT_TRUE(controller->IsRegistered(clip)) << clip;
  EXPECT_GE(controller->GetBoneIndex("Hand_R"), 0);
  SceneManager* scene = mrl::Services::Get<SceneManager>();
  ASSERT_NE(scene->GetActiveCamera(), nullptr);
  // The figure's mover is the scene's (the ghost figures have movers of their own).
  const auto* mover = figure->GetComponents().Get<OC::AnimationMover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_NE(std::find(scene->mAnimationMovers.begin(), scene->mAnimationMovers.end(), mover),
            scene->mAnimationMovers.end());

  // Figure script time starts with the level's first update.
  const auto idAfter = [&](double seconds) {
    Tick(static_cast<int>(seconds * 60.0));
    return controller->GetCurrentAnimId();
  };
  EXPECT_EQ(idAfter(0.5), 3000) << "standing";
  EXPECT_EQ(idAfter(1.0), 42) << "striking";
  EXPECT_TRUE(controller->HasPose());
  const mrl::Vector3<float> start = figure->GetComponents().Get<OC::Transform>()->mPosition;
  EXPECT_EQ(idAfter(4.0), 3001) << "walking";
  EXPECT_FALSE(log.Matching("finished its Attack").empty());
  EXPECT_EQ(idAfter(4.0), 3001) << "running";
  const mrl::Vector3<float> now = figure->GetComponents().Get<OC::Transform>()->mPosition;
  EXPECT_GT(now.DistanceSquared(start), 0.25f);
  EXPECT_EQ(idAfter(6.0), 3000) << "standing again";
  EXPECT_TRUE(log.Matching("A script error").empty());
  EXPECT_TRUE(log.Matching("Could not find animation").empty());
}

// Leaving the level destroys the figure while its script shuts down; a
// second visit starts it from the stand again.
TEST_F(FigureSampleLevelTest, LeavingTheLevelLogsNoScriptErrorAndTheNextVisitStartsAfresh) {
  LogCapture log;
  ASSERT_TRUE(StartScripts());
  ASSERT_TRUE(LoadLevel("level01"));
  Tick(120);
  mrl::Services::Get<LevelManager>()->Unload();
  EXPECT_TRUE(log.Matching("A script error").empty());

  ASSERT_TRUE(LoadLevel("level01"));
  mrl::Object* figure = mrl::ObjectManager::Instance().Get(mrl::Hash("Figure01"));
  ASSERT_NE(figure, nullptr);
  auto* controller = figure->GetComponents().Get<OC::AnimationController>();
  ASSERT_NE(controller, nullptr);
  Tick(30);
  EXPECT_EQ(controller->GetCurrentAnimId(), 3000) << "standing";
  EXPECT_TRUE(log.Matching("A script error").empty());
}

}  // namespace
}  // namespace tvk::test
