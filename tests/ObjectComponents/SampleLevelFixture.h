#pragma once
// The sample game folder as the game plays it: a whole game in game/, the
// start-up constants run, physics on, and "level01" loaded and built.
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

class SampleLevelFixture : public ::testing::Test {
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

  // Binds the services and constants, runs "SCT_Constants", switches physics
  // on and builds "level01" frame by frame.
  void LoadLevel01() {
    ScriptManager& scripts = *mrl::Services::Get<ScriptManager>();
    scripts.BindServices();
    scripts.BindConstants();
    Script* constants = scripts.Load(mrl::Hash("SCT_Constants"));
    ASSERT_NE(constants, nullptr);
    constants->Run();
    mrl::Services::Get<PhysicsManager>()->Initialise();
    LevelManager& levels = *mrl::Services::Get<LevelManager>();
    levels.Load("level01");
    for (int frame = 0; frame < 600 && levels.IsBuilding(); ++frame) Frames(1);
    ASSERT_FALSE(levels.IsBuilding());
  }

  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) mGame->Tick(1.0 / 60.0);
  }

  std::filesystem::path mPreviousFolder;
  std::unique_ptr<ProjectGame> mGame;
};

}  // namespace tvk::test
