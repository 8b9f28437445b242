// The sample level's path seeker as the game plays it: once the level has
// loaded it finds its way to the nearer waypoint round a wall, then to the
// other, then runs out of waypoints.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../Tools/ScriptTestSupport.h"
#include "AI/PathManager.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "Tools/Script.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

class PathSampleLevelTest : public ::testing::Test {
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

TEST_F(PathSampleLevelTest, TheSeekerVisitsBothWaypointsNearerFirst) {
  LogCapture log;
  ScriptManager& scripts = *mrl::Services::Get<ScriptManager>();
  scripts.BindServices();
  scripts.BindConstants();
  Script* constants = scripts.Load(mrl::Hash("SCT_Constants"));
  ASSERT_NE(constants, nullptr);
  constants->Run();
  mrl::Services::Get<PathManager>()->Initialise();

  LevelManager& levels = *mrl::Services::Get<LevelManager>();
  levels.Load("level01");
  for (int frame = 0; frame < 600 && levels.IsBuilding(); ++frame) mGame->Tick(1.0 / 60.0);
  ASSERT_FALSE(levels.IsBuilding());
  for (int frame = 0; frame < 10; ++frame) mGame->Tick(1.0 / 60.0);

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
