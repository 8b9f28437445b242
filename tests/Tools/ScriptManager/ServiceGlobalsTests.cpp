/*
 * Checks how BindServices exposes the game's services as script globals. It checks their binding
 * order from the log lines, that each global refers to the registered service object, and that a
 * service absent from the registry becomes null. A last test switches into the sample game's
 * folder, runs its constants and init scripts the way the game does, and expects their info lines
 * with no script errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/SenseManager.h"
#include "Core/LevelManager.h"
#include "Core/PauseSystem.h"
#include "ScriptManagerFixture.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/XMLResourceLoader.h"

namespace tvk::test {
namespace {

using ServiceGlobalsTest = ScriptManagerFixture;

// This is the order of the "bound to script." log lines. "_scene" appears twice because it is
// bound, and logged, twice.
const std::vector<std::string> kGlobalsInOrder = {
    "_game",  "_objects",  "_levels",  "_checkpoints", "_mouse",          "_keyboard",   "_messages",
    "_states", "_ui",      "_scripts", "_graphics",    "_sounds",         "_scene",      "_latching",
    "_renderpasses", "_physics", "_updatedrawhndl", "_scene", "_sensemanager", "_window", "_formations",
    "_btlib", "_sevents",  "_fonts",   "_pause"};

TEST_F(ServiceGlobalsTest, BoundInTheirOrderWithOneLogLineEach) {
  LogCapture log;
  mScripts->BindServices();
  std::vector<std::string> names;
  for (const mrl::LogMessage& message : log.Matching(" bound to script.")) {
    EXPECT_EQ(message.level, mrl::LOG_NONE);
    EXPECT_EQ(message.file, "include/Tools/ScriptBindings.h");
    ASSERT_EQ(message.text.rfind("Services.", 0), 0u) << message.text;
    // The name is cut from between the 9-character "Services." and the 17-character suffix. For
    // example, "Services._game bound to script." is 31 long, so 31 - 9 - 17 = 5 characters
    // starting at 9 give "_game".
    names.push_back(message.text.substr(9, message.text.size() - 9 - std::string(" bound to script.").size()));
  }
  EXPECT_EQ(names, kGlobalsInOrder);
}

TEST_F(ServiceGlobalsTest, EachGlobalRefersToItsServiceAndMissingOnesAreNull) {
  mScripts->BindServices();
  const bind::Table root = bind::Table::Root(VM());
  for (const std::string& name : kGlobalsInOrder) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(root.HasSlot(name.c_str()));
    EXPECT_FALSE(root.GetSlot(name.c_str()).IsNull());
  }
  // Spot checks that the slots hold the registered objects themselves, not other instances.
  ScriptManager* scripts = nullptr;
  ASSERT_TRUE(root.GetValue("_scripts", scripts));
  EXPECT_EQ(scripts, mScripts);
  ProjectGame* game = nullptr;
  ASSERT_TRUE(root.GetValue("_game", game));
  EXPECT_EQ(game, mGame.get());
  PauseSystem* pause = nullptr;
  ASSERT_TRUE(root.GetValue("_pause", pause));
  EXPECT_EQ(pause, mrl::Services::Get<PauseSystem>());
  vlm::GameWindow* window = nullptr;
  ASSERT_TRUE(root.GetValue("_window", window));
  EXPECT_EQ(window, &mGame->GetWindow());

  // A script only changes its own slot; the service lives on.
  ASSERT_TRUE(RunScript("_levels <- null;"));
  EXPECT_NE(mrl::Services::Get<LevelManager>(), nullptr);
}

TEST_F(ServiceGlobalsTest, ServiceMissingFromTheRegistryGivesNull) {
  SenseManager* senses = mrl::Services::Get<SenseManager>();
  ASSERT_NE(senses, nullptr);
  // With SenseManager out of the registry, only its global binds as null and the rest still bind.
  // Adding it back afterwards keeps the registry as the fixture set it up.
  mrl::Services::Remove<SenseManager>();
  mScripts->BindServices();
  EXPECT_TRUE(Evaluate<bool>("_sensemanager == null"));
  EXPECT_TRUE(Evaluate<bool>("_levels != null"));
  mrl::Services::Add<SenseManager>(senses);
}

// The sample game's start-up scripts, run the way the game runs them.
TEST(SampleGameScriptsTest, StartUpScriptsHaveTheirIdsAndRunCleanly) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path gameFolder = previous / ".." / ".." / "game";
  // The skip comes before the working directory changes, so a skipped run has nothing to restore.
  if (!std::filesystem::exists(gameFolder / "resources_def.xml")) GTEST_SKIP() << "no sample game folder";
  std::filesystem::current_path(gameFolder);
  {
    LogCapture log;
    ProjectGame game;
    ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
    ASSERT_NE(scripts, nullptr);
    const mrl::FileInfo* constants = mrl::FileSystem::Instance()[mrl::Hash("SCT_Constants")];
    const mrl::FileInfo* init = mrl::FileSystem::Instance()[mrl::Hash("SCT_Init")];
    ASSERT_NE(constants, nullptr);
    ASSERT_NE(init, nullptr);
    EXPECT_TRUE(constants->GetPath().ends_with("scripts/constants.nut")) << constants->GetPath();
    EXPECT_TRUE(init->GetPath().ends_with("scripts/init.nut")) << init->GetPath();

    for (const char* id : {"SCT_Constants", "SCT_Init"}) {
      // Initialise runs after SCT_Constants has run and before SCT_Init loads, matching the game's
      // start-up order.
      if (std::string(id) == "SCT_Init") scripts->Initialise();
      Script* script = scripts->Load(mrl::Hash(id));
      ASSERT_NE(script, nullptr) << id;
      script->Run();
      scripts->Unload(mrl::Hash(id));
    }
    EXPECT_TRUE(log.Contains("Constants of Tavik set.", mrl::LOG_INFO));
    EXPECT_TRUE(log.Contains("Start-up: ", mrl::LOG_INFO));
    EXPECT_TRUE(log.Contains("The game Tavik is ready.", mrl::LOG_INFO));
    // Both error forms are checked: run-time errors ("script error occured") and compile errors
    // ("Script error: ").
    EXPECT_FALSE(log.Contains("script error occured"));
    EXPECT_FALSE(log.Contains("Script error: "));
    scripts->Shutdown();
  }
  // Clears the sample game's resources and returns to the previous working directory, so later
  // tests start clean.
  mrl::FileSystem::Instance().ClearResources();
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tvk::test
