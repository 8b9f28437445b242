// The script classes of the game, the pause system and the component
// update-draw handler, used from scripts through the globals the script
// manager binds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../ScriptTestSupport.h"
#include "Core/MiniDumper.h"
#include "Core/OCUpdateDrawHandler.h"
#include "Core/PauseSystem.h"
#include "Core/ProjectGame.h"
#include "Physics/PhysicsManager.h"
#include "Tools/ScriptManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

// A game whose service globals are bound, as after the script manager's
// initialisation.
class GameBindingsTest : public ::testing::Test {
 protected:
  // The service lookups come after the game is built. The asserts stop a test early if any global
  // it needs could not be found.
  void SetUp() override {
    mGame = std::make_unique<ProjectGame>();
    ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
    ASSERT_NE(scripts, nullptr);
    scripts->BindServices();
    mPause = mrl::Services::Get<PauseSystem>();
    mHandler = mrl::Services::Get<OCUpdateDrawHandler>();
    ASSERT_NE(mPause, nullptr);
    ASSERT_NE(mHandler, nullptr);
  }
  // Resetting the game here gives every test a fresh one.
  void TearDown() override { mGame.reset(); }

  // Both flags are checked together because pauses switch them together. HandlerOff is not simply
  // !HandlerOn.
  bool HandlerOn() const { return mHandler->IsEnabled() && mHandler->IsVisible(); }
  bool HandlerOff() const { return !mHandler->IsEnabled() && !mHandler->IsVisible(); }

  std::unique_ptr<ProjectGame> mGame;
  PauseSystem* mPause = nullptr;
  OCUpdateDrawHandler* mHandler = nullptr;
};

TEST_F(GameBindingsTest, GlobalsAreInstancesOfTheNamedClassesInTvk) {
  EXPECT_TRUE(Evaluate<bool>("_game instanceof tvk.ProjectGame"));
  EXPECT_TRUE(Evaluate<bool>("_pause instanceof tvk.PauseSystem"));
  EXPECT_TRUE(Evaluate<bool>("_updatedrawhndl instanceof tvk.OCUpdateDrawHandler"));
}

TEST_F(GameBindingsTest, ClassesHaveNoScriptConstructor) {
  LogCapture log;
  for (const char* text : {"tvk.PauseSystem().reset();", "tvk.OCUpdateDrawHandler().enabled = true;",
                           "tvk.ProjectGame().exit();"}) {
    SCOPED_TRACE(text);
    // A class called as a constructor from a script must fail. The checks below show that no exit
    // and no handler change happened.
    EXPECT_FALSE(RunScript(text));
  }
  EXPECT_FALSE(mGame->IsExiting());
  EXPECT_TRUE(HandlerOff());
}

TEST_F(GameBindingsTest, PausesSetFromScriptsNestAndResetClearsThem) {
  // The handler starts with both flags off until the first reset.
  ASSERT_TRUE(HandlerOff());  // the handler starts switched off
  ASSERT_TRUE(RunScript("_pause.reset();"));
  EXPECT_TRUE(HandlerOn());

  // set takes a bit mask, so set(1) counts on bit 0. Two sets and one unset leave a count of 1,
  // and the handler stays off.
  ASSERT_TRUE(RunScript("_pause.set(1); _pause.set(1); _pause.unset(1);"));
  EXPECT_TRUE(HandlerOff());
  EXPECT_EQ(mPause->GetCount(0), 1);
  ASSERT_TRUE(RunScript("_pause.unset(1);"));
  EXPECT_TRUE(HandlerOn());
  EXPECT_EQ(mPause->GetCount(0), 0);

  // Reset lifts every pause, however deep.
  ASSERT_TRUE(RunScript("_pause.set(63); _pause.set(2);"));
  EXPECT_TRUE(HandlerOff());
  EXPECT_EQ(mPause->GetCount(1), 2);
  ASSERT_TRUE(RunScript("_pause.reset();"));
  // Each of the sBitCount bits must be back at 0, not just the ones set above.
  for (int bit = 0; bit < PauseSystem::sBitCount; ++bit) EXPECT_EQ(mPause->GetCount(bit), 0) << bit;
  EXPECT_TRUE(HandlerOn());
  PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  ASSERT_NE(physics, nullptr);
  // The physics manager is enabled again once the reset lifts the pauses.
  EXPECT_TRUE(physics->IsEnabled());
}

TEST_F(GameBindingsTest, HandlerFlagsAreReadAndWrittenFromScripts) {
  ASSERT_TRUE(RunScript("_updatedrawhndl.enabled = true;"));
  EXPECT_TRUE(mHandler->IsEnabled());
  EXPECT_FALSE(mHandler->IsVisible());  // each variable is its own flag
  ASSERT_TRUE(RunScript("_updatedrawhndl.visible = true; _updatedrawhndl.enabled = false;"));
  EXPECT_FALSE(mHandler->IsEnabled());
  EXPECT_TRUE(mHandler->IsVisible());

  mHandler->SetEnabled(true);
  mHandler->SetVisible(false);
  // The second argument is the opposite of the expected result, so it cannot be what makes these
  // checks pass.
  EXPECT_TRUE(Evaluate<bool>("_updatedrawhndl.enabled", false));
  EXPECT_FALSE(Evaluate<bool>("_updatedrawhndl.visible", true));

  // A flag switched on by a script stays on until the next pause of its bit.
  ASSERT_TRUE(RunScript("_pause.set(1); _updatedrawhndl.enabled = true;"));
  EXPECT_TRUE(mHandler->IsEnabled());
  ASSERT_TRUE(RunScript("_pause.set(1);"));
  EXPECT_FALSE(mHandler->IsEnabled());
}

TEST_F(GameBindingsTest, UpdateTimeScaleIsReadAndWrittenFromScripts) {
  EXPECT_FLOAT_EQ(Evaluate<float>("_game.updatetimescale", -1.0f), 1.0f);
  ASSERT_TRUE(RunScript("_game.updatetimescale = 0.25;"));
  EXPECT_FLOAT_EQ(mGame->GetUpdateTimeScale(), 0.25f);
  ASSERT_TRUE(RunScript("_game.updatetimescale = 3;"));  // an integer is taken as a float
  EXPECT_FLOAT_EQ(mGame->GetUpdateTimeScale(), 3.0f);
  mGame->SetUpdateTimeScale(0.5f);
  // A value set from native code still reads as a float in scripts.
  EXPECT_EQ(Evaluate<std::string>("typeof _game.updatetimescale"), "float");
  EXPECT_FLOAT_EQ(Evaluate<float>("_game.updatetimescale", -1.0f), 0.5f);
}

TEST_F(GameBindingsTest, GameTimeIsTheTotalGameTimeAsAFloat) {
  EXPECT_EQ(Evaluate<std::string>("typeof _game.gametime()"), "float");
  EXPECT_FLOAT_EQ(Evaluate<float>("_game.gametime()", -1.0f), 0.0f);
  mGame->SetUpdateTimeScale(2.0f);
  mGame->Tick(0.25);
  EXPECT_GT(mGame->GetTotalGameTime(), 0.0);
  // The comparison is made after casting to float, the precision the script value carries.
  EXPECT_FLOAT_EQ(Evaluate<float>("_game.gametime()", -1.0f), static_cast<float>(mGame->GetTotalGameTime()));
}

TEST_F(GameBindingsTest, UserDirIsTheUserFolderFromTheClassAndFromTheGame) {
  ASSERT_FALSE(UserFolder.GetPath().empty());
  EXPECT_EQ(Evaluate<std::string>("_game.getuserdir()"), UserFolder.GetPath());
  // Unlike the constructor, getuserdir works on the class as well as on the instance.
  EXPECT_EQ(Evaluate<std::string>("tvk.ProjectGame.getuserdir()"), UserFolder.GetPath());
}

TEST_F(GameBindingsTest, ExitEndsTheGameLoop) {
  ASSERT_FALSE(mGame->IsExiting());
  ASSERT_TRUE(RunScript("_game.exit();"));
  EXPECT_TRUE(mGame->IsExiting());
}

// Every method takes exactly its count of arguments: another count is a
// script error that leaves the game as it was.
TEST_F(GameBindingsTest, WrongArgumentCountsAreScriptErrors) {
  // The reset puts the handler on and every count at 0, so the checks at the end can show that no
  // wrong call changed anything.
  ASSERT_TRUE(RunScript("_pause.reset();"));
  const char* const calls[] = {
      "_pause.set();",        "_pause.set(1, 1);", "_pause.unset();", "_pause.unset(1, 1);",
      "_pause.reset(1);",     "_game.exit(1);",    "_game.gametime(1);", "_game.getuserdir(1);",
      "tvk.ProjectGame.getuserdir(1, 2);",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    LogCapture log;
    EXPECT_FALSE(RunScript(call));
    // The text is matched exactly as it is logged, spelling included.
    EXPECT_TRUE(log.Contains("A script error occured: ", mrl::LOG_ERROR));
  }
  EXPECT_TRUE(HandlerOn());
  EXPECT_EQ(mPause->GetCount(0), 0);
  EXPECT_FALSE(mGame->IsExiting());
}

}  // namespace
}  // namespace tvk::test
