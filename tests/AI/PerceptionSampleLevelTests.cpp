// The sample level as the game plays it: its script makes a noise near the
// watchman, whose script says it heard it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../Tools/ScriptTestSupport.h"
#include "AI/SenseManager.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "ObjectComponents/Perception.h"
#include "Physics/PhysicsManager.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

class PerceptionSampleLevelTest : public ::testing::Test {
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

TEST_F(PerceptionSampleLevelTest, TheWatchmanSaysItHeardTheLevelScriptsNoise) {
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
  mrl::Object* watchman = mrl::ObjectManager::Instance().Get(mrl::Hash("Watchman01"));
  ASSERT_NE(watchman, nullptr);
  ASSERT_NE(watchman->GetComponents().Get<OC::Perception>(), nullptr);
  EXPECT_TRUE(watchman->GetComponents().Get<OC::Perception>()->IsReceiving());

  for (int frame = 0; frame < 60; ++frame) mGame->Tick(1.0 / 60.0);
  EXPECT_EQ(log.Matching("Watchman01 heard a noise at 1|0|-4 (1) from somewhere.").size(), 1u);
  EXPECT_TRUE(log.Matching("A script error").empty());
  EXPECT_TRUE(log.Matching("Script error").empty());
  mrl::Services::Get<PhysicsManager>()->Shutdown();
}

}  // namespace
}  // namespace tvk::test
