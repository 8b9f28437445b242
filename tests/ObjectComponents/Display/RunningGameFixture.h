#pragma once
// A game that has opened its window on the test display, fed with keys and
// pointer moves made up at the platform layer (exclusively: the display's
// own pointer and window events stay out). Subclasses choose the working
// folder before Start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "../../Graphics/GLTestSupport.h"
#include "Core/LevelManager.h"
#include "Core/ProjectGame.h"
#include "Graphics/RenderPassManager.h"
#include "mrl/FileSystem.h"
#include "mrl/GameTime.h"
#include "mrl/GameStateManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/SyntheticInput.h"

namespace tvk::test {

class RunningGameFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  static bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && display[0] != '\0';
  }

  // Opens the game's window; false when it did not open.
  bool Start() {
    vlm::platform::synthetic::SetExclusive(true);
    mGame = std::make_unique<ProjectGame>();
    mGame->Initialise();
    return mGame->GetWindow().GetGameWindowHandle() != nullptr;
  }
  void TearDown() override {
    if (mGame) {
      mrl::ObjectManager::Instance().DestroyAll();
      mGame->Shutdown();
      mGame.reset();
      mrl::GameStateManager::Instance().Clear();
    }
    vlm::platform::synthetic::SetExclusive(false);
    mrl::FileSystem::Instance().ClearResources();
  }

  const vlm::platform::NativeWindow& Native() { return *mGame->GetWindow().GetGameWindowHandle(); }
  void Key(const char* name, bool down) { ASSERT_TRUE(vlm::platform::synthetic::Key(Native(), name, down)); }
  void Press(const char* name) {
    Key(name, true);
    Key(name, false);
  }
  void Frames(int count, double seconds = kFrame) {
    for (int frame = 0; frame < count; ++frame) mGame->Tick(seconds);
  }

  std::unique_ptr<ProjectGame> mGame;
};

#ifdef TVK_GAME_DIR
// The running game in the sample game folder, played until the level its
// start-up script loads ("level01") is built; skipped without a display.
class SampleLevelGameFixture : public RunningGameFixture {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "needs a display";
    mPreviousFolder = std::filesystem::current_path();
    std::filesystem::current_path(TVK_GAME_DIR);
    ASSERT_TRUE(Start());
    LevelManager& levels = *mrl::Services::Get<LevelManager>();
    for (int frame = 0; frame < 600 && (levels.IsBuilding() || levels.GetCurrentLevel().empty()); ++frame)
      Frames(1);
    ASSERT_FALSE(levels.IsBuilding());
    ASSERT_EQ(levels.GetCurrentLevel(), "level01");
  }
  void TearDown() override {
    if (LevelManager* levels = mrl::Services::Get<LevelManager>()) levels->Unload();
    RunningGameFixture::TearDown();
    if (!mPreviousFolder.empty()) std::filesystem::current_path(mPreviousFolder);
  }

  static vlm::GameWindowSize WindowSize() {
    return mrl::Services::Get<vlm::GameWindow>()->GetSettings().WindowDimensions;
  }

  // The render passes draw the frame again and the window's back buffer is
  // read: RGBA bytes of the rectangle from (x, y), the bottom left being
  // (0, 0).
  static std::vector<uint8_t> DrawAndReadWindow(GLint x, GLint y, GLsizei width, GLsizei height) {
    mrl::Services::Get<RenderPassManager>()->Draw(mrl::GameTime(0.0, kFrame));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return ReadPixels(x, y, width, height);
  }

  std::filesystem::path mPreviousFolder;
};
#endif

}  // namespace tvk::test
