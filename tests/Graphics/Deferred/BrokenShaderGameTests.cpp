// The game on a copy of the sample game folder in which one shader does not
// compile: the compiler's text is logged with the file's path, the pass
// that needs the shader says once that it draws nothing, and the frames go
// on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../../Tools/ScriptTestSupport.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "mrl/FileSystem.h"
#include "mrl/GameStateManager.h"
#include "mrl/IDrawable.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::test {
namespace {

// Counts the frames the game draws, after everything else.
class FrameCounter : public mrl::IDrawable {
 public:
  FrameCounter() { mDrawOrder = 0x7fffffff; }
  void Draw(const mrl::GameTime&) override { ++mFrames; }
  int mFrames = 0;
};

class BrokenShaderGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPreviousFolder = std::filesystem::current_path();
    mFolder = std::filesystem::path(::testing::TempDir()) / ("tvk_broken_shader_" + std::to_string(getpid()));
    std::filesystem::remove_all(mFolder);
    std::filesystem::copy(TVK_GAME_DIR, mFolder, std::filesystem::copy_options::recursive);
    std::filesystem::current_path(mFolder);
  }
  void TearDown() override {
    if (mGame) {
      mGame->RemoveDrawable(&mCounter);
      // The level's models give their meshes and materials back before
      // the graphics manager frees its caches.
      if (LevelManager* levels = mrl::Services::Get<LevelManager>()) levels->Unload();
      mrl::ObjectManager::Instance().DestroyAll();
      mrl::GameStateManager::Instance().Clear();
      mGame->Shutdown();
      mGame.reset();
    }
    mrl::FileSystem::Instance().ClearResources();
    std::filesystem::current_path(mPreviousFolder);
    std::filesystem::remove_all(mFolder);
  }

  std::filesystem::path mPreviousFolder;
  std::filesystem::path mFolder;
  std::unique_ptr<ProjectGame> mGame;
  FrameCounter mCounter;
};

TEST_F(BrokenShaderGameTest, TheCompilerTextIsLoggedWithTheFileAndFramesKeepComing) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  const std::filesystem::path broken = mFolder / "shaders" / "fragment" / "composite.glsl";
  std::ofstream(broken, std::ios::trunc) << "#version 330 compatibility\nvoid main() { undeclared = 1.0; }\n";

  LogCapture log;
  mGame = std::make_unique<ProjectGame>();
  mGame->Initialise();
  mGame->AddDrawable(&mCounter);
  constexpr int kFrames = 90;
  for (int frame = 0; frame < kFrames; ++frame) mGame->Tick(1.0 / 60.0);

  const auto compileErrors = log.Matching("Compile errors in: ");
  ASSERT_EQ(compileErrors.size(), 1u);
  EXPECT_NE(compileErrors[0].text.find("shaders/fragment/composite.glsl"), std::string::npos) << compileErrors[0].text;
  EXPECT_EQ(compileErrors[0].level, mrl::LOG_ERROR);
  // The compiler's own text follows, naming the undeclared identifier.
  EXPECT_FALSE(log.Matching("undeclared").empty());
  EXPECT_EQ(log.Matching("CompositePass draws nothing").size(), 1u);

  EXPECT_EQ(mCounter.mFrames, kFrames);
  EXPECT_FALSE(mGame->IsExiting());
  EXPECT_FALSE(mrl::Services::Get<LevelManager>()->IsBuilding()) << "the level loads all the same";
}

}  // namespace
}  // namespace tvk::test
