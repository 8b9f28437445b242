/*
 * Tests the _states facade that scripts use to work the game-state stack. Scripts push script
 * states or registered native states, add and remove persistent states, and pop or clear the
 * stack. Run applies the queued changes with Update. kRecordingScript appends each callback's name
 * to ::calls, so TakeCalls can check the order of Activate, Pause and key events. The stack is a
 * shared singleton, so tests compare against counts taken first and remove what they add.
 */
#include <gtest/gtest.h>

#include <string>

#include "../ScriptedServicesFixture.h"
#include "Core/ScriptState.h"
#include "Tools/GameStateManagerSqWrapper.h"
#include "mrl/GameStateManager.h"

namespace tvk::test {
namespace {

// Activate registers the state for key clicks, which is why OnKeyClick hears the keys clicked in
// the tests. Key A arrives as Key 97.
const char* const kRecordingScript = R"(
function Activate(state) { ::calls.append("Activate"); state.regkeyclick(); }
function Deactivate(state) { ::calls.append("Deactivate"); }
function Pause(state) { ::calls.append("Pause"); }
function Resume(state) { ::calls.append("Resume"); }
function OnKeyClick(state, key, mods) { ::calls.append("Key " + key); }
)";

// A state type the stack can build by name.
class PlainState : public mrl::GameState {
 public:
  PlainState() : mrl::GameState(mrl::Hash("FacadePlain")) {}
  void Activate() override {}
  void Deactivate() override {}
  void Pause() override {}
  void Resume() override {}
};

class GameStateFacadeTest : public ScriptedServicesFixture {
 protected:
  void SetUp() override {
    ScriptedServicesFixture::SetUp();
    AddScript("SCT_Recorder", kRecordingScript);
    // The registered name matches the hash PlainState gives itself, so push("FacadePlain") builds
    // it.
    mStack.RegisterState<PlainState>("FacadePlain");
    // What the script manager binds when the game initialises.
    bind::Table::Root(VM()).SetValue("_states", &GameStateManagerSqWrapper::Instance());
  }
  void TearDown() override {
    // Deleting the global keeps later fixtures from finding a stale _states.
    bind::Table::Root(VM()).DeleteSlot("_states");
    ScriptedServicesFixture::TearDown();
  }
  // Runs the script text, then the stack's queued changes.
  void Run(const std::string& text) {
    ASSERT_TRUE(RunScript(text)) << text;
    mStack.Update();
  }
  ScriptState* StateAt(size_t index) const {
    // Returns null for an index past the stack and for a state that is not a ScriptState, such as
    // PlainState.
    return index < mStack.GetStackSize() ? dynamic_cast<ScriptState*>(mStack.GetStackState(index)) : nullptr;
  }
  void ClickKey(vlm::Key::Code key) {
    // A key down followed by a key up counts as one click.
    mKeyboard->OnWindowKeyDown(key);
    mKeyboard->OnWindowKeyUp(key);
  }

  mrl::GameStateManager& mStack = mrl::GameStateManager::Instance();
};

TEST_F(GameStateFacadeTest, TwoPushScriptsOfOneIdShareOneLoadedScript) {
  Run("_states.pushscript(\"SCT_Recorder\"); _states.pushscript(\"SCT_Recorder\");");
  ASSERT_EQ(mStack.GetStackSize(), 2u);
  ScriptState* bottom = StateAt(0);
  ScriptState* top = StateAt(1);
  ASSERT_NE(bottom, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_NE(bottom, top);
  ASSERT_NE(bottom->GetScript(), nullptr);
  EXPECT_EQ(bottom->GetScript(), top->GetScript());
  // A pushed script state is renamed ScriptState, and the events-while-paused flag defaults to
  // false.
  EXPECT_EQ(bottom->GetName(), mrl::Hash("ScriptState"));
  EXPECT_FALSE(bottom->GetEventsWhilePaused());
  // The second push pauses the first state, which gives Activate, Pause, Activate.
  EXPECT_EQ(TakeCalls(), "Activate,Pause,Activate");
  // Paused by the stack: only the top one hears the key.
  ClickKey(vlm::Key::A);
  EXPECT_EQ(TakeCalls(), "Key 97");
}

TEST_F(GameStateFacadeTest, PushScriptWithTheFlagHearsEventsWhilePaused) {
  Run("_states.pushscript(\"SCT_Recorder\", true); _states.push(\"FacadePlain\");");
  ASSERT_EQ(mStack.GetStackSize(), 2u);
  ScriptState* paused = StateAt(0);
  ASSERT_NE(paused, nullptr);
  EXPECT_TRUE(paused->GetEventsWhilePaused());
  // With the flag, the paused state is not running but still hears key B.
  EXPECT_FALSE(paused->IsRunning());
  EXPECT_EQ(TakeCalls(), "Activate,Pause");
  ClickKey(vlm::Key::B);
  EXPECT_EQ(TakeCalls(), "Key 98");
}

TEST_F(GameStateFacadeTest, PersistentStatesAndTheStackChangeAsAsked) {
  // Other states may already be persistent, so the check counts only the three added here.
  const size_t persistentBefore = mStack.GetPersistentCount();
  Run("_states.addpersistscript(\"keeper\", \"SCT_Recorder\");"
      "_states.addpersistscript(\"listener\", \"SCT_Recorder\", true);"
      "_states.addpersist(\"plain\", \"FacadePlain\");");
  EXPECT_EQ(mStack.GetPersistentCount(), persistentBefore + 3);
  auto* keeper = dynamic_cast<ScriptState*>(mStack.GetPersistent(mrl::Hash("keeper")));
  auto* listener = dynamic_cast<ScriptState*>(mStack.GetPersistent(mrl::Hash("listener")));
  ASSERT_NE(keeper, nullptr);
  ASSERT_NE(listener, nullptr);
  // Its name stays as built: only pushed script states are renamed.
  EXPECT_NE(keeper->GetName(), mrl::Hash("ScriptState"));
  EXPECT_FALSE(keeper->GetEventsWhilePaused());
  EXPECT_TRUE(listener->GetEventsWhilePaused());
  ASSERT_NE(mStack.GetPersistent(mrl::Hash("plain")), nullptr);

  Run("_states.rempersist(\"keeper\"); _states.rempersist(\"plain\");");
  EXPECT_EQ(mStack.GetPersistent(mrl::Hash("keeper")), nullptr);
  EXPECT_EQ(mStack.GetPersistent(mrl::Hash("plain")), nullptr);
  EXPECT_NE(mStack.GetPersistent(mrl::Hash("listener")), nullptr);

  Run("_states.push(\"FacadePlain\"); _states.pushscript(\"SCT_Recorder\"); _states.push(\"FacadePlain\");");
  EXPECT_EQ(mStack.GetStackSize(), 3u);
  Run("_states.pop();");
  EXPECT_EQ(mStack.GetStackSize(), 2u);
  EXPECT_NE(StateAt(1), nullptr);
  // After the pop, the script state at index 1 is running again.
  EXPECT_TRUE(StateAt(1)->IsRunning());
  Run("_states.clear();");
  EXPECT_EQ(mStack.GetStackSize(), 0u);
  // Clearing the stack leaves the persistent states.
  EXPECT_NE(mStack.GetPersistent(mrl::Hash("listener")), nullptr);
  // Removing the last persistent state added here brings the count back to where the test started.
  Run("_states.rempersist(\"listener\");");
}

TEST_F(GameStateFacadeTest, AnIdWithoutScriptStillMakesAStateThatDoesNothing) {
  // An unknown script ID still pushes one state. That state has no script and records no calls.
  Run("_states.pushscript(\"SCT_Nowhere\");");
  ASSERT_EQ(mStack.GetStackSize(), 1u);
  ASSERT_NE(StateAt(0), nullptr);
  EXPECT_EQ(StateAt(0)->GetScript(), nullptr);
}

}  // namespace
}  // namespace tvk::test
