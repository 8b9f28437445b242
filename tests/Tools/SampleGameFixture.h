#pragma once
// The sample game folder as the game plays it: the folder is the working
// directory, a ProjectGame holds every service (not initialised), and the
// helpers start the scripts and load a level the way the game does. Test
// executables that use it define TVK_GAME_DIR.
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
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {

class SampleGameFixture : public ::testing::Test {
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

  // The service globals and constant tables for scripts, and the constants
  // script; false when that script does not load.
  static bool StartScripts() {
    ScriptManager& scripts = *mrl::Services::Get<ScriptManager>();
    scripts.BindServices();
    scripts.BindConstants();
    Script* constants = scripts.Load(mrl::Hash("SCT_Constants"));
    if (!constants) return false;
    constants->Run();
    return true;
  }

  // Loads the level and plays frames of 1/60 s until it is built (at most
  // 600); false when it is still building then.
  bool LoadLevel(const std::string& name) {
    LevelManager& levels = *mrl::Services::Get<LevelManager>();
    levels.Load(name);
    for (int frame = 0; frame < 600 && levels.IsBuilding(); ++frame) Tick();
    return !levels.IsBuilding();
  }

  // Plays frames of 1/60 s.
  void Tick(int frames = 1) {
    for (int frame = 0; frame < frames; ++frame) mGame->Tick(1.0 / 60.0);
  }

  std::filesystem::path mPreviousFolder;
  std::unique_ptr<ProjectGame> mGame;
};

}  // namespace tvk::test
