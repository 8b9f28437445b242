#pragma once
// A bare game with the services that script-run states and the message
// manager talk to (script manager, level manager, checkpoint system,
// scripted-event system, message manager, keyboard and mouse managers with
// four filter layers), registered in the service registry, and a scratch
// folder (the working directory while a test runs) for script files. Nothing
// else runs: a Tick updates only what the test adds to the game.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "Core/ScriptedEventSystem.h"
#include "ScriptTestSupport.h"
#include "Tools/MessageManager.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "mrl/GameStateManager.h"
#include "mrl/Services.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"

namespace tvk::test {

class ScriptedServicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mScratch = std::make_unique<ScratchFolder>("tvk_scripted_services");
    mrl::FileSystem::Instance().ClearResources();

    mGame = std::make_unique<mrl::Game>("ScriptedServicesTest");
    mScripts = std::make_unique<ScriptManager>(*mGame);
    mLevels = std::make_unique<LevelManager>(*mGame);
    mCheckpoints = std::make_unique<CheckpointSystem>(*mGame);
    mEvents = std::make_unique<ScriptedEventSystem>(*mGame);
    mMessages = std::make_unique<MessageManager>(*mGame);
    mKeyboard = std::make_unique<vlm::KeyboardManager>(*mGame);
    mMouse = std::make_unique<vlm::MouseManager>(*mGame);
    mKeyboard->GetFilter().Resize(vlm::kFilterLayerCount);
    mMouse->GetFilter().Resize(vlm::kFilterLayerCount);
    mrl::Services::Add<ScriptManager>(mScripts.get());
    mrl::Services::Add<LevelManager>(mLevels.get());
    mrl::Services::Add<CheckpointSystem>(mCheckpoints.get());
    mrl::Services::Add<ScriptedEventSystem>(mEvents.get());
    mrl::Services::Add<MessageManager>(mMessages.get());
    mrl::Services::Add<vlm::KeyboardManager>(mKeyboard.get());
    mrl::Services::Add<vlm::MouseManager>(mMouse.get());
    mMessages->Initialise();
    // Functions and records left in the root table by earlier tests.
    RunScript(
        "foreach (name in [\"calls\", \"Activate\", \"Deactivate\", \"Pause\", \"Resume\", \"Update\", \"Draw\", "
        "\"Second\", \"OnKeyClick\", \"OnKeyUp\", \"OnMouseClick\", \"OnMouseUp\", \"OnLevelBeginLoad\", "
        "\"OnLevelLoad\", \"OnLevelUnload\", \"OnCheckpointScheduledSave\", \"OnCheckpointBeginSave\", "
        "\"OnCheckpointSave\", \"OnCheckpointSaveFailed\", \"OnCheckpointLoad\", \"OnCheckpointBeginLoad\", \"OnWindowResized\", "
        "\"OnMessage\", \"OnObjectDestroy\", \"OnScriptedEventPause\", \"OnScriptedEventUnpause\", \"counter\"]) "
        "if (name in getroottable()) delete getroottable()[name];");
    RunScript("calls <- [];");
  }

  void TearDown() override {
    mrl::GameStateManager::Instance().Clear();
    mMessages->Shutdown();
    mrl::Services::Remove<vlm::MouseManager>();
    mrl::Services::Remove<vlm::KeyboardManager>();
    mrl::Services::Remove<MessageManager>();
    mrl::Services::Remove<ScriptedEventSystem>();
    mrl::Services::Remove<CheckpointSystem>();
    mrl::Services::Remove<LevelManager>();
    mrl::Services::Remove<ScriptManager>();
    mMouse.reset();
    mKeyboard.reset();
    mMessages.reset();
    mEvents.reset();
    mCheckpoints.reset();
    mLevels.reset();
    mScripts.reset();
    mGame.reset();
    mrl::FileSystem::Instance().ClearResources();
    mScratch.reset();
  }

  // A script file registered under a resource id.
  void AddScript(const std::string& id, const std::string& text) { mScratch->AddScript(id, text); }

  // What the scripts appended to the root array "calls", joined by commas;
  // emptied afterwards.
  std::string TakeCalls() {
    const std::string calls = JoinArray("calls");
    RunScript("calls.clear();");
    return calls;
  }

  // One frame of the bare game: its update and draw passes.
  void Tick(double seconds) { mGame->Tick(seconds); }

  std::unique_ptr<ScratchFolder> mScratch;
  std::unique_ptr<mrl::Game> mGame;
  std::unique_ptr<ScriptManager> mScripts;
  std::unique_ptr<LevelManager> mLevels;
  std::unique_ptr<CheckpointSystem> mCheckpoints;
  std::unique_ptr<ScriptedEventSystem> mEvents;
  std::unique_ptr<MessageManager> mMessages;
  std::unique_ptr<vlm::KeyboardManager> mKeyboard;
  std::unique_ptr<vlm::MouseManager> mMouse;
};

}  // namespace tvk::test
