// The sample game folder's behaviour-tree scripts and guard object, loaded
// the way the game loads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../Tools/ScriptTestSupport.h"
#include "AI/BTLibrary.h"
#include "Core/OCUpdateDrawHandler.h"
#include "Core/ProjectGame.h"
#include "ObjectComponents/Behavior.h"
#include "mrl/FileSystem.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/util/XMLObject.h"

namespace tvk::test {
namespace {

class SampleGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPreviousFolder = std::filesystem::current_path();
    std::filesystem::current_path(TVK_GAME_DIR);
    mGame = std::make_unique<ProjectGame>();
    bind::Table::Root(VM()).SetValue("_btlib", mrl::Services::Get<BTLibrary>());
  }
  void TearDown() override {
    bind::Table::Root(VM()).DeleteSlot("_btlib");
    mrl::ObjectManager::Instance().DestroyAll();
    mGame.reset();
    mrl::FileSystem::Instance().ClearResources();
    std::filesystem::current_path(mPreviousFolder);
  }
  void Frame() {
    mGame->Tick(1.0 / 60.0);
    mrl::Services::Get<OCUpdateDrawHandler>()->Update(mGame->GetGameTime());
  }

  std::filesystem::path mPreviousFolder;
  std::unique_ptr<ProjectGame> mGame;
};

TEST_F(SampleGameTest, TheGuardPatrolsItsBeatUnderTheSampleArchetype) {
  LogCapture log;
  BTLibrary& library = *mrl::Services::Get<BTLibrary>();
  library.Initialise();
  ASSERT_NE(library.FindArchetype("Guard"), nullptr);
  ASSERT_NE(library.FindArchetype("GuardDecision"), nullptr);
  EXPECT_EQ(library.GetLooseCount(), 0u);
  EXPECT_TRUE(log.Matching("Script error").empty());

  mrl::Object* guard =
      mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash("Guard1"), mrl::Hash("OBJ_Guard"));
  ASSERT_NE(guard, nullptr);
  mrl::ObjectManager::Instance().InitialiseObject(guard);
  auto* behavior = guard->GetComponents().Get<OC::Behavior>();
  ASSERT_NE(behavior, nullptr);
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(behavior->GetActiveName(), "guard");
  EXPECT_EQ(RootValue<int>("g_lookCount"), 3);
  behavior->SetStateBit(0, true);  // alert: the guard checks for enemies first
  Frame();
  EXPECT_EQ(RootValue<int>("g_lookCount"), 4);
  EXPECT_TRUE(log.Matching("Script error").empty());
  EXPECT_TRUE(log.Matching("A script error").empty());
}

}  // namespace
}  // namespace tvk::test
