// The sample level as the game plays it: its ball rolls into the wall, its
// script says when the contact begins and ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../Tools/ScriptTestSupport.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "Physics/PhysicsManager.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

class PhysicsSampleLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPreviousFolder = std::filesystem::current_path();
    std::filesystem::current_path(TVK_GAME_DIR);
    mGame = std::make_unique<ProjectGame>();
  }
  void TearDown() override {
    if (LevelManager* levels = mrl::Services::Get<LevelManager>()) levels->Unload();
    mrl::ObjectManager::Instance().DestroyAll();
    mrl::GameStateManager::Instance().Clear();
    mGame.reset();
    mrl::FileSystem::Instance().ClearResources();
    std::filesystem::current_path(mPreviousFolder);
  }

  std::filesystem::path mPreviousFolder;
  std::unique_ptr<ProjectGame> mGame;
};

TEST_F(PhysicsSampleLevelTest, TheBallRollsIntoTheWallAndItsScriptLogsEnterAndLeave) {
  LogCapture log;
  ScriptManager& scripts = *mrl::Services::Get<ScriptManager>();
  scripts.BindServices();
  scripts.BindConstants();
  Script* constants = scripts.Load(mrl::Hash("SCT_Constants"));
  ASSERT_NE(constants, nullptr);
  constants->Run();
  mrl::Services::Get<PhysicsManager>()->Initialise();

  LevelManager& levels = *mrl::Services::Get<LevelManager>();
  levels.Load("level01");
  for (int frame = 0; frame < 600 && levels.IsBuilding(); ++frame) mGame->Tick(1.0 / 60.0);
  ASSERT_FALSE(levels.IsBuilding());
  ASSERT_NE(mrl::ObjectManager::Instance().Get(mrl::Hash("Ball01")), nullptr);
  EXPECT_TRUE(mrl::Services::Get<PhysicsManager>()->mEnabled);

  // From x = 0 at 2 units a second the ball meets the wall's face at
  // x = -3 after about 1.35 s, bounces and is clear again a frame later.
  for (int frame = 0; frame < 180; ++frame) mGame->Tick(1.0 / 60.0);
  const auto hits = log.Matching("Ball01 hit Wall01.");
  const auto leaves = log.Matching("Ball01 left Wall01.");
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_EQ(leaves.size(), 1u);
  EXPECT_TRUE(log.Matching("A script error").empty());
  mrl::Services::Get<PhysicsManager>()->Shutdown();
}

}  // namespace
}  // namespace tvk::test
