#pragma once
// The game's services (not initialised) with the scripted-event system
// initialised, so its cut-scene camera exists, four input layers per
// manager, a game camera "GameCam" at (2, 10, 10) looking at (2, 0, 0) as
// the active camera, and helpers that run event scripts written into the
// scratch folder and play frames of the whole game.
#include <gtest/gtest.h>

#include <string>

#include "../../ObjectComponents/ComponentFixture.h"
#include "Core/LevelManager.h"
#include "Core/PauseSystem.h"
#include "Core/ScriptEventBatch.h"
#include "Core/ScriptedEventSystem.h"
#include "Core/ScriptedEvents/ScriptEvent.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/CinematicCamControl.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Input/InputFilter.h"

namespace tvk::test {

// Counts the firings of the system's four events.
struct BatchEventCounter {
  int started = 0;
  int finished = 0;
  int paused = 0;
  int unpaused = 0;
  void Started() { ++started; }
  void Finished() { ++finished; }
  void Paused() { ++paused; }
  void Unpaused() { ++unpaused; }
};

class CutsceneFixture : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    mGame->GetKeyboardManager().GetFilter().Resize(vlm::kFilterLayerCount);
    mGame->GetMouseManager().GetFilter().Resize(vlm::kFilterLayerCount);
    ScriptedEventSystem::sPreviousCamera = mrl::Hash();
    mEvents = mrl::Services::Get<ScriptedEventSystem>();
    ASSERT_NE(mEvents, nullptr);
    mEvents->Initialise();
    mEvents->OnBatchStarted.Add<BatchEventCounter, &BatchEventCounter::Started>(&mCounter);
    mEvents->OnBatchFinished.Add<BatchEventCounter, &BatchEventCounter::Finished>(&mCounter);
    mEvents->OnInputPaused.Add<BatchEventCounter, &BatchEventCounter::Paused>(&mCounter);
    mEvents->OnInputUnpaused.Add<BatchEventCounter, &BatchEventCounter::Unpaused>(&mCounter);
    bind::Table root = bind::Table::Root(VM());
    root.SetValue("_sevents", mEvents);
    root.SetValue("_levels", mrl::Services::Get<LevelManager>());
    RunScript("log <- [];");
    // V(x, y, z): a Vector3f for the event scripts.
    RunScript("function V(x, y, z) { local v = mrl.Vector3f(); v.X = x; v.Y = y; v.Z = z; return v; }");

    mGameCamera = Make("GameCam", R"(<Object>
        <Component type="Transform"><Vector3 name="Position"><Float32 name="X">2</Float32>
          <Float32 name="Y">10</Float32><Float32 name="Z">10</Float32></Vector3></Component>
        <Component type="Type_Camera"><Vector3 name="Target"><Float32 name="X">2</Float32>
          <Float32 name="Y">0</Float32><Float32 name="Z">0</Float32></Vector3>
          <Boolean name="SetActive">true</Boolean></Component></Object>)");
    ASSERT_NE(mGameCamera, nullptr);
  }

  void TearDown() override {
    mEvents->Shutdown();
    // Every pause and switch-on a test took has been given back.
    EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 0u);
    EXPECT_EQ(ScriptedEventSystem::sCameraToggleCount, 0u);
    mEvents->OnBatchStarted.Remove<BatchEventCounter, &BatchEventCounter::Started>(&mCounter);
    mEvents->OnBatchFinished.Remove<BatchEventCounter, &BatchEventCounter::Finished>(&mCounter);
    mEvents->OnInputPaused.Remove<BatchEventCounter, &BatchEventCounter::Paused>(&mCounter);
    mEvents->OnInputUnpaused.Remove<BatchEventCounter, &BatchEventCounter::Unpaused>(&mCounter);
    for (const char* slot : {"_sevents", "_levels", "_seb", "_scam", "_sobj", "log", "kept", "V"})
      bind::Table::Root(VM()).DeleteSlot(slot);
    ComponentFixture::TearDown();
  }

  // Writes the event script and runs it; the batch it queued, or null.
  ScriptEventBatch* RunEvent(const std::string& text) {
    const std::string path = Write("events/event" + std::to_string(mScriptCount++) + ".nut", text);
    const size_t before = mEvents->GetBatchCount();
    mEvents->RunEvent(path);
    return mEvents->GetBatchCount() > before ? mEvents->GetBatch(mEvents->GetBatchCount() - 1) : nullptr;
  }

  // One frame of the whole game.
  void Frame(double seconds) { mGame->Tick(seconds); }

  static std::string TakeLog() {
    const std::string text = JoinArray("log");
    RunScript("log.clear();");
    return text;
  }

  static bool CutsceneLayerActive(const ProjectGame& game) {
    return const_cast<ProjectGame&>(game).GetKeyboardManager().GetFilter().IsActive(vlm::FILTER_CUTSCENE) &&
           const_cast<ProjectGame&>(game).GetMouseManager().GetFilter().IsActive(vlm::FILTER_CUTSCENE);
  }

  static OC::Type_Camera* ActiveCamera() { return mrl::Services::Get<SceneManager>()->GetActiveCamera(); }

  static mrl::Vector3<float> PositionOf(const char* name) {
    const mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(name));
    return object->GetComponents().Get<OC::Transform>()->mPosition;
  }

  ScriptedEventSystem* mEvents = nullptr;
  BatchEventCounter mCounter;
  mrl::Object* mGameCamera = nullptr;
  int mScriptCount = 0;
};

}  // namespace tvk::test
