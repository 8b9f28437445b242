#pragma once
// A game that has opened its window on the test display, fed with keys and
// pointer moves made up at the platform layer (exclusively: the display's
// own pointer and window events stay out). Subclasses choose the working
// folder before Start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Core/ProjectGame.h"
#include "mrl/FileSystem.h"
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

}  // namespace tvk::test
