#pragma once
// A game in the sample game folder that loads a level of it as the game
// does: services and constants bound for scripts, the level built over
// frames. Tests initialise the services they need beyond that themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/Hash.h"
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

  // Binds the services and constants and runs the constants script.
  void PrepareScripts() {
    ScriptManager& scripts = *mrl::Services::Get<ScriptManager>();
    scripts.BindServices();
    scripts.BindConstants();
    Script* constants = scripts.Load(mrl::Hash("SCT_Constants"));
    ASSERT_NE(constants, nullptr);
    constants->Run();
  }

  // Loads the level and ticks until it is built; false when it never is.
  bool LoadLevel(const std::string& name, int frameLimit = 600) {
    LevelManager& levels = *mrl::Services::Get<LevelManager>();
    levels.Load(name);
    for (int frame = 0; frame < frameLimit && levels.IsBuilding(); ++frame) Tick();
    return !levels.IsBuilding();
  }

  void Tick(int frames = 1) {
    for (int frame = 0; frame < frames; ++frame) mGame->Tick(1.0 / 60.0);
  }

  std::filesystem::path mPreviousFolder;
  std::unique_ptr<ProjectGame> mGame;
};

}  // namespace tvk::test
