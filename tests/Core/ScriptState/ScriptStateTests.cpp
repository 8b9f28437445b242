/*
 * Tests for ScriptState, a game state that calls functions of the script named by its id when the
 * game-state stack changes it, on each frame's update and draw, and on the keyboard, mouse, level,
 * checkpoint, window, message, object-destroy and scripted-event-pause events it registers for.
 * Each test registers through script calls on the state bound to the root slot "st", fires a
 * source or runs the stack, and compares TakeCalls() with the comma-joined records the script
 * appended to ::calls. States made by MakeState belong to mStates, so clearing it is how a test
 * destroys them and then checks that no source still points at them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../Tools/ScriptedServicesFixture.h"
#include "Core/PauseSystem.h"
#include "Core/ScriptState.h"
#include "vlm/Core/GameWindow.h"
#include "Tools/ScriptManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/ObjectRegistry.h"

namespace tvk::test {
namespace {

// A script that records every call it gets in the root array "calls". Its
// top-level code runs before every call, so it only defines functions.
const char* const kRecordingScript = R"(
function record(text) { ::calls.append(text); }
function Activate(state) { record("Activate"); }
function Deactivate(state) { record("Deactivate"); }
function Pause(state) { record("Pause"); }
function Resume(state) { record("Resume"); }
function Update(state, seconds) { record("Update " + seconds); }
function Second(state, seconds) { record("Second"); }
function Draw(state, seconds) { record("Draw " + seconds); }
function OnKeyClick(state, key, mods) { record("OnKeyClick " + key + " " + mods); }
function OnKeyUp(state, key, mods) { record("OnKeyUp " + key + " " + mods); }
function OnMouseClick(state, x, y, button) { record("OnMouseClick " + x + " " + y + " " + button); }
function OnMouseUp(state, x, y, button) { record("OnMouseUp " + x + " " + y + " " + button); }
function OnLevelBeginLoad(state, level) { record("OnLevelBeginLoad " + level); }
function OnLevelLoad(state, level) { record("OnLevelLoad " + level); }
function OnLevelUnload(state) { record("OnLevelUnload"); }
function OnCheckpointScheduledSave(state) { record("OnCheckpointScheduledSave"); }
function OnCheckpointBeginSave(state, level, slot) { record("OnCheckpointBeginSave " + level + " " + slot); }
function OnCheckpointSave(state, level, slot) { record("OnCheckpointSave " + level + " " + slot); }
function OnCheckpointSaveFailed(state, level, slot) { record("OnCheckpointSaveFailed " + level + " " + slot); }
function OnCheckpointLoad(state, level, slot) { record("OnCheckpointLoad " + level + " " + slot); }
function OnCheckpointBeginLoad(state, level, slot) { record("OnCheckpointBeginLoad " + level + " " + slot); }
function OnWindowResized(state, width, height) { record("OnWindowResized " + width + " " + height); }
function OnMessage(state, id, first, second) { record("OnMessage " + id + " [" + first + "] [" + second + "]"); }
function OnObjectDestroy(state, object) { record("OnObjectDestroy " + object.isdestroying()); }
function OnScriptedEventPause(state) { record("OnScriptedEventPause"); }
function OnScriptedEventUnpause(state) { record("OnScriptedEventUnpause"); }
)";

class ScriptStateTest : public ScriptedServicesFixture {
 protected:
  // The recorder is added after the fixture's own set-up, so every default MakeState finds a
  // script under "SCT_Recorder".
  void SetUp() override {
    ScriptedServicesFixture::SetUp();
    AddScript("SCT_Recorder", kRecordingScript);
  }
  // Clearing mStates first destroys every test-owned state before the fixture takes its services
  // down.
  void TearDown() override {
    mStates.clear();
    ScriptedServicesFixture::TearDown();
  }

  // A state of the recording script, owned by the test.
  ScriptState& MakeState(bool eventsWhilePaused = false, const char* id = "SCT_Recorder") {
    // An id with no script behind it still gives a state, with a null script and an empty name.
    mStates.push_back(std::make_unique<ScriptState>(mrl::Hash(id), eventsWhilePaused));
    return *mStates.back();
  }

  // Runs script text with the state in the root slot "st".
  bool WithState(ScriptState& state, const std::string& text) {
    // Every call writes the same slot, so "st" names the state most recently passed in.
    // RunScript's result is false on a script error, which the layer tests rely on.
    bind::Table::Root(VM()).SetValue("st", &state);
    return RunScript(text);
  }

  // A down then an up, so one call can produce both OnKeyClick and OnKeyUp, as the layered-input
  // test expects.
  void ClickKey(vlm::Key::Code key) {
    mKeyboard->OnWindowKeyDown(key);
    mKeyboard->OnWindowKeyUp(key);
  }

  // Same for the mouse; Left arrives in the script as 1 and Right as 2.
  void ClickMouse(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
    mMouse->OnWindowMouseDown(x, y, button);
    mMouse->OnWindowMouseUp(x, y, button);
  }

  // Kept in creation order; clearing it deletes the states.
  std::vector<std::unique_ptr<ScriptState>> mStates;
};

TEST_F(ScriptStateTest, GameStateChangesCallTheScriptAndWriteTheRunningFlag) {
  // Raw new: the stack takes the state and deletes it after it is popped.
  auto* state = new ScriptState(mrl::Hash("SCT_Recorder"));
  mrl::GameStateManager& stack = mrl::GameStateManager::Instance();
  stack.Push(state);
  // Push takes effect only on Update, which is when Activate is called.
  stack.Update();
  EXPECT_EQ(TakeCalls(), "Activate");
  // A state with no script on top pauses the recorder and records nothing itself, so only the
  // recorder's calls show.
  stack.Push(new ScriptState(static_cast<Script*>(nullptr)));
  stack.Update();
  EXPECT_EQ(TakeCalls(), "Pause");
  EXPECT_FALSE(state->IsRunning());
  // Popping the top state resumes the one below, which sets its running flag again.
  stack.Pop();
  stack.Update();
  EXPECT_EQ(TakeCalls(), "Resume");
  EXPECT_TRUE(state->IsRunning());
  // Popping the last state deactivates it.
  stack.Pop();
  stack.Update();
  EXPECT_EQ(TakeCalls(), "Deactivate");
}

TEST_F(ScriptStateTest, StatesJoinTheListOfAllStatesAndBit32PausesThemAll) {
  // Counted first because states other than this test's own may already be in the list.
  const size_t before = ScriptState::GetAllStates().size();
  ScriptState& first = MakeState();
  ScriptState& second = MakeState();
  EXPECT_EQ(ScriptState::GetAllStates().size(), before + 2);
  ASSERT_TRUE(WithState(first, "st.regkeyclick();"));

  // Setting SCRIPT_STATES clears the running flag of every state at once, and a registered key
  // click is then not delivered.
  PauseSystem pause;
  pause.set(PauseSystem::SCRIPT_STATES);
  EXPECT_FALSE(first.IsRunning());
  EXPECT_FALSE(second.IsRunning());
  ClickKey(vlm::Key::A);
  EXPECT_EQ(TakeCalls(), "");
  pause.unset(PauseSystem::SCRIPT_STATES);
  EXPECT_TRUE(first.IsRunning());
  ClickKey(vlm::Key::A);
  // 97 is the code the script receives for vlm::Key::A, and 0 is its mods.
  EXPECT_EQ(TakeCalls(), "OnKeyClick 97 0");

  // Destroying the states removes them from the list and removes their running flags from
  // PauseSystem.
  mStates.clear();
  EXPECT_EQ(ScriptState::GetAllStates().size(), before);
  EXPECT_TRUE(PauseSystem::ScriptStateRunningFlags().empty());
}

TEST_F(ScriptStateTest, StateWithoutScriptJoinsAndDoesNothing) {
  LogCapture log;
  // No script under this id: registrations still succeed but nothing is ever called.
  ScriptState& state = MakeState(false, "SCT_Missing");
  EXPECT_EQ(state.GetScript(), nullptr);
  EXPECT_EQ(state.GetScriptName(), "");
  ASSERT_TRUE(WithState(state, "st.regupdate(); st.regkeyclick(); st.regdraw();"));
  state.Activate();
  Tick(0.1);
  ClickKey(vlm::Key::A);
  EXPECT_EQ(TakeCalls(), "");
  // A fresh default state still resolves the recorder, so the empty name belongs to the missing id
  // alone.
  EXPECT_EQ(MakeState().GetScriptName(), "SCT_Recorder");
}

TEST_F(ScriptStateTest, UpdateFunctionsRunOncePerFrameInRegistrationOrder) {
  ScriptState& state = MakeState();
  ASSERT_TRUE(WithState(state, "st.regupdate(); st.regupdate(\"Update\"); st.regupdate(\"Second\");"));
  // Three registrations give two entries: regupdate() and regupdate("Update") name the same
  // function, and a name already listed is not added again.
  EXPECT_EQ(state.GetUpdateFunctions().size(), 2u);
  Tick(0.25);
  EXPECT_EQ(TakeCalls(), "Update 0.25,Second");
  // Unregistering a name that was never registered is ignored without a script error.
  ASSERT_TRUE(WithState(state, "st.unregupdate(); st.unregupdate(\"Nothing\");"));
  Tick(0.25);
  EXPECT_EQ(TakeCalls(), "Second");
  ASSERT_TRUE(WithState(state, "st.unregupdate(\"Second\");"));
  Tick(0.25);
  EXPECT_EQ(TakeCalls(), "");
  // Out of the game's updatables: registering again adds it once more.
  ASSERT_TRUE(WithState(state, "st.regupdate(\"Second\");"));
  Tick(0.25);
  EXPECT_EQ(TakeCalls(), "Second");
}

TEST_F(ScriptStateTest, UpdateFunctionsChangingTheListDuringTheWalk) {
  AddScript("SCT_Changer", R"(
function A(state, s) { ::calls.append("A"); state.unregupdate("B"); state.regupdate("C"); }
function B(state, s) { ::calls.append("B"); }
function C(state, s) { ::calls.append("C"); state.unregupdate("C"); state.unregupdate("A"); }
)");
  // During the walk A removes B before B's turn and adds C after the current pass.
  ScriptState& state = MakeState(false, "SCT_Changer");
  ASSERT_TRUE(WithState(state, "st.regupdate(\"A\"); st.regupdate(\"B\");"));
  Tick(0.1);
  // First frame: B was removed before its turn and C, added during this walk, waits for the next
  // frame.
  EXPECT_EQ(TakeCalls(), "A");
  Tick(0.1);
  // Second frame: A, then C, which removes itself and A.
  EXPECT_EQ(TakeCalls(), "A,C");
  Tick(0.1);
  // Third frame: nothing is left to run, and the list is empty.
  EXPECT_EQ(TakeCalls(), "");
  EXPECT_TRUE(state.GetUpdateFunctions().empty());
}

TEST_F(ScriptStateTest, EnabledStopsUpdatesDrawsAndEventsWithoutPauseUnlessEventsWhilePaused) {
  for (bool eventsWhilePaused : {false, true}) {
    SCOPED_TRACE(eventsWhilePaused);
    // Each pass gets its own state; the mStates.clear() at the end of the loop keeps the first
    // pass's registrations out of the second.
    ScriptState& state = MakeState(eventsWhilePaused);
    ASSERT_TRUE(WithState(state, "st.regupdate(); st.regdraw(); st.regkeyclick(); st.enabled = false;"));
    // Writing enabled = false clears the running flag, and the script reads it back as false.
    EXPECT_FALSE(state.IsRunning());
    EXPECT_FALSE(Evaluate<bool>("st.enabled", true));
    Tick(0.5);
    ClickKey(vlm::Key::B);
    // Tick delivers both update and draw with the same seconds; 98 is vlm::Key::B.
    EXPECT_EQ(TakeCalls(), eventsWhilePaused ? "Update 0.5,Draw 0.5,OnKeyClick 98 0" : "");
    mStates.clear();
  }
}

TEST_F(ScriptStateTest, PausedByTheStackAStateWithEventsWhilePausedStillHearsKeys) {
  // The second argument is eventsWhilePaused.
  auto* state = new ScriptState(mrl::Hash("SCT_Recorder"), true);
  mrl::GameStateManager& stack = mrl::GameStateManager::Instance();
  stack.Push(state);
  stack.Push(new ScriptState(static_cast<Script*>(nullptr)));
  // One Update applies both pushes: the recorder is activated and then paused under the scriptless
  // state.
  stack.Update();
  ASSERT_TRUE(WithState(*state, "st.regkeyclick();"));
  EXPECT_EQ(TakeCalls(), "Activate,Pause");
  ClickKey(vlm::Key::C);
  // 99 is vlm::Key::C; the paused state still hears the key because of eventsWhilePaused.
  EXPECT_EQ(TakeCalls(), "OnKeyClick 99 0");
}

TEST_F(ScriptStateTest, EveryCallRunsTheTopLevelCodeFirst) {
  AddScript("SCT_Counter", R"(
counter <- 0;
function OnKeyClick(state, key, mods) { ::counter += 1; ::calls.append(::counter); }
)");
  // The top-level code resets counter to 0 before every call, so each click appends 1 and never 2.
  ScriptState& state = MakeState(false, "SCT_Counter");
  ASSERT_TRUE(WithState(state, "st.regkeyclick();"));
  ClickKey(vlm::Key::A);
  ClickKey(vlm::Key::A);
  EXPECT_EQ(TakeCalls(), "1,1");
}

// The recorder leaves its functions in the root table; a state whose script
// defines none of them must not call them with itself as argument.
TEST_F(ScriptStateTest, AStateCallsOnlyTheFunctionsItsOwnScriptDefined) {
  AddScript("SCT_Quiet", "function OnKeyClick(state, key, mods) { ::calls.append(\"quiet key\"); }\n");
  ScriptState& recorder = MakeState();
  // Activating the recorder leaves its functions defined in the root table, where a lookup by name
  // alone would find them.
  recorder.Activate();
  ASSERT_EQ(TakeCalls(), "Activate");
  ScriptState& quiet = MakeState(false, "SCT_Quiet");
  ASSERT_TRUE(WithState(quiet, "st.regkeyclick(); st.regupdate(); st.regdraw();"));
  quiet.Activate();
  quiet.Pause();
  quiet.Resume();
  // Every lifecycle call and the registered update and draw run by hand must find nothing, since
  // SCT_Quiet defines only OnKeyClick.
  quiet.Update(mrl::GameTime(1.0, 0.5));
  quiet.Draw(mrl::GameTime(1.0, 0.5));
  ClickKey(vlm::Key::A);
  quiet.Deactivate();
  EXPECT_EQ(TakeCalls(), "quiet key");
}

TEST_F(ScriptStateTest, LayeredInputIsHeardOnlyWhileItsLayerIsTheTopmostActive) {
  ScriptState& state = MakeState();
  // Layer 1 for every input kind; the script is told only while layer 1 is the topmost active
  // layer.
  ASSERT_TRUE(WithState(state, "st.regkeyclick(1); st.regmouseclick(1); st.regkeyup(1); st.regmouseup(1);"));
  // With only FILTER_GAME on, layer 1 is not the topmost active layer, so neither click is heard.
  mKeyboard->GetFilter().Set(vlm::FILTER_GAME, true);
  mMouse->GetFilter().Set(vlm::FILTER_GAME, true);
  ClickKey(vlm::Key::A);
  ClickMouse(1, 2, vlm::Mouse::Left);
  EXPECT_EQ(TakeCalls(), "");
  // After FILTER_CUTSCENE is turned on, all four events on layer 1 are heard.
  mKeyboard->GetFilter().Set(vlm::FILTER_CUTSCENE, true);
  mMouse->GetFilter().Set(vlm::FILTER_CUTSCENE, true);
  ClickKey(vlm::Key::A);
  ClickMouse(1, 2, vlm::Mouse::Left);
  EXPECT_EQ(TakeCalls(), "OnKeyClick 97 0,OnKeyUp 97 0,OnMouseClick 1 2 1,OnMouseUp 1 2 1");
  // FILTER_UI on the keyboard alone puts a higher layer on top, so layer 1 stops hearing keys.
  mKeyboard->GetFilter().Set(vlm::FILTER_UI, true);
  ClickKey(vlm::Key::A);
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptStateTest, LayerOutsideTheStackIsAScriptError) {
  ScriptState& state = MakeState();
  // Layers 4, -1, 100 and 7 lie outside the stack and a string is the wrong type; the same check
  // applies to unreg calls.
  for (const char* call : {"st.regkeyclick(4);", "st.regkeyup(-1);", "st.regmouseclick(100);",
                           "st.unregmouseup(7);", "st.regkeyclick(\"1\");"}) {
    SCOPED_TRACE(call);
    LogCapture log;
    EXPECT_FALSE(WithState(state, call));
    EXPECT_TRUE(log.Contains("input-filter layer")) << call;
  }
  // None of the failed calls left a registration behind.
  EXPECT_EQ(state.GetRegistrationCount(), 0u);
  // Layer 3 is the highest accepted.
  EXPECT_TRUE(WithState(state, "st.regkeyclick(3); st.unregkeyclick(3);"));
}

// Each event, what its firing hands the script.
// A dropped state lives on until the manager's next update deletes it; it
// hears nothing meanwhile, even when its script left its events registered
// (a level replaced within one frame).
TEST_F(ScriptStateTest, DroppedStateHearsNothingBeforeItIsDeleted) {
  auto* state = new ScriptState(mrl::Hash("SCT_Recorder"));
  mrl::GameStateManager& manager = mrl::GameStateManager::Instance();
  // Added at once, which activates the state before its script registers anything.
  manager.AddPersistentNow(mrl::Hash("Dropped"), state);
  ASSERT_TRUE(WithState(*state, "st.reglevelunload(); st.regcheckptsave(); st.regupdate();"));
  EXPECT_EQ(TakeCalls(), "Activate");
  // Removing it deactivates it at once and drops its registrations, even though the manager
  // deletes it only on its next update.
  manager.RemovePersistentNow(mrl::Hash("Dropped"));
  EXPECT_EQ(TakeCalls(), "Deactivate");
  mLevels->OnLevelUnload.Fire();
  mCheckpoints->OnCheckpointSave.Fire("next", 1, true);
  EXPECT_EQ(state->GetRegistrationCount(), 0u);
  Tick(0.1);  // the update functions' turn, then the manager deletes the state
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptStateTest, EventsCallTheirFunctionsWithTheirArguments) {
  // The window resize event needs a GameWindow among the services; the same one is removed at the
  // end.
  vlm::GameWindow window(*mGame, vlm::GameWindowSettings());
  mrl::Services::Add<vlm::GameWindow>(&window);
  struct Case {
    const char* reg;
    std::function<void()> fire;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"keyclick", [&] { ClickKey(vlm::Key::A); }, "OnKeyClick 97 0"},
      {"keyup", [&] { ClickKey(vlm::Key::A); }, "OnKeyUp 97 0"},
      {"mouseclick", [&] { ClickMouse(3, 4, vlm::Mouse::Right); }, "OnMouseClick 3 4 2"},
      {"mouseup", [&] { ClickMouse(3, 4, vlm::Mouse::Right); }, "OnMouseUp 3 4 2"},
      {"levelbeginload", [&] { mLevels->OnLevelBeginLoad.Fire("intro"); }, "OnLevelBeginLoad intro"},
      {"levelload", [&] { mLevels->OnLevelLoad.Fire("intro"); }, "OnLevelLoad intro"},
      {"levelunload", [&] { mLevels->OnLevelUnload.Fire(); }, "OnLevelUnload"},
      {"checkptscheduledsave", [&] { mCheckpoints->OnCheckpointScheduledSave.Fire(); }, "OnCheckpointScheduledSave"},
      {"checkptbeginsave", [&] { mCheckpoints->OnCheckpointBeginSave.Fire("intro", 2); }, "OnCheckpointBeginSave intro 2"},
      {"checkptsave", [&] { mCheckpoints->OnCheckpointSave.Fire("intro", 2, true); }, "OnCheckpointSave intro 2"},
      // A save that was not written is never heard as written.
      {"checkptsave", [&] { mCheckpoints->OnCheckpointSave.Fire("intro", 2, false); }, "OnCheckpointSaveFailed intro 2"},
      {"checkptload", [&] { mCheckpoints->OnCheckpointLoad.Fire("intro", 3); }, "OnCheckpointLoad intro 3"},
      {"checkptbeginload", [&] { mCheckpoints->OnCheckpointBeginLoad.Fire("intro", 3); },
       "OnCheckpointBeginLoad intro 3"},
      {"windowresized", [&] { window.OnResolutionApplied.Fire(1, 2, 800, 600, 32, 1.33f); }, "OnWindowResized 800 600"},
      {"scriptedeventpause", [&] { mEvents->OnInputPaused.Fire(); }, "OnScriptedEventPause"},
      {"scriptedeventunpause", [&] { mEvents->OnInputUnpaused.Fire(); }, "OnScriptedEventUnpause"},
  };
  ScriptState& state = MakeState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    ASSERT_TRUE(WithState(state, std::string("st.reg") + c.reg + "();"));
    c.fire();
    EXPECT_EQ(TakeCalls(), c.expected);
    // Twice registered, twice delivered; each "unreg" takes one away.
    ASSERT_TRUE(WithState(state, std::string("st.reg") + c.reg + "();"));
    c.fire();
    EXPECT_EQ(TakeCalls(), std::string(c.expected) + "," + c.expected);
    // Three unregs after two regs: the extra one is ignored without a script error.
    ASSERT_TRUE(WithState(state, std::string("st.unreg") + c.reg + "(); st.unreg" + c.reg + "(); st.unreg" +
                                     c.reg + "();"));
    c.fire();
    EXPECT_EQ(TakeCalls(), "");
  }
  // Every case ended with equal regs and unregs, so nothing is left.
  EXPECT_EQ(state.GetRegistrationCount(), 0u);
  mrl::Services::Remove<vlm::GameWindow>();
}

TEST_F(ScriptStateTest, EventFunctionEndingInATailCallOfABoundFunctionRunsItOnItsEnvironment) {
  // A handler handed on as a bound function, and `return handler(...)` as
  // the event function's last line: the environment was only the event
  // function's local, yet the handler still runs on it.
  AddScript("SCT_BoundHandler", R"(
class SCT_Door { name = "door"; function Open(key) { ::calls.append(name + " opens on " + key); } }
function OnKeyClick(state, key, mods) {
  local door = SCT_Door();
  return door.Open.bindenv(door)(key);
}
function OnKeyUp(state, key, mods) {
  local keys = { last = key };
  local handler = (function() { ::calls.append("up " + last); }).bindenv(keys);
  return handler();
}
)");
  ScriptState& state = MakeState(false, "SCT_BoundHandler");
  ASSERT_TRUE(WithState(state, "st.regkeyclick(); st.regkeyup();"));
  ClickKey(vlm::Key::A);
  // 97 reaches both handlers through the bound environments.
  EXPECT_EQ(TakeCalls(), "door opens on 97,up 97");
}

TEST_F(ScriptStateTest, MessagesForARegisteredIdReachOnMessageWithBothTexts) {
  ScriptState& state = MakeState();
  // The message manager is bound so the script can send.
  bind::Table::Root(VM()).SetValue("_messages", mMessages.get());
  // send queues id 12; 13 has no receiver; sendnow delivers at once, so only the immediate message
  // shows before the update.
  ASSERT_TRUE(WithState(state, "st.regmessages(12); _messages.send(12); _messages.send(13, \"x\");"
                               "_messages.sendnow(12, \"a\", \"b\");"));
  EXPECT_EQ(TakeCalls(), "OnMessage 12 [a] [b]");
  // The update delivers the queued message, which was sent with no texts.
  mMessages->Update(mrl::GameTime(0.0, 0.1));
  EXPECT_EQ(TakeCalls(), "OnMessage 12 [] []");
  // After unregistering, even an immediate send finds no receiver.
  ASSERT_TRUE(WithState(state, "st.unregmessages(12); _messages.sendnow(12);"));
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptStateTest, DestroyedObjectReachesOnObjectDestroy) {
  // The test needs the XMLObject type registered; without it there is nothing to create.
  if (!mrl::ObjectRegistry::Instance().IsObjectRegistered(mrl::Hash("XMLObject"))) GTEST_SKIP() << "no XMLObject";
  ScriptState& state = MakeState();
  ASSERT_TRUE(WithState(state, "st.regobjectdestroy();"));
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* object = objects.CreateUninitialised(mrl::Hash("XMLObject"), mrl::Hash("OBJ_StateTestCrate"));
  ASSERT_NE(object, nullptr);
  // OnObjectDestroy is called inside Destroy, so the record is already there when Destroy returns.
  objects.Destroy(object);
  // The object is already shut down: its instance answers only "isdestroying".
  EXPECT_EQ(TakeCalls(), "OnObjectDestroy true");
}

// A state deleted while it is still registered everywhere: every event,
// pass list and receiver list lets it go (the sanitizer build would report
// a call through a dangling delegate).
TEST_F(ScriptStateTest, DestroyedStateLeavesNothingPointingAtIt) {
  ScriptState& state = MakeState();
  // Every event is registered twice, key click and mouse up on each of layers 0 to 3, plus
  // messages, two update functions and a draw.
  ASSERT_TRUE(WithState(state, R"(
foreach (name in ["keyclick", "keyup", "mouseclick", "mouseup", "levelbeginload", "levelload", "levelunload",
                  "checkptscheduledsave", "checkptbeginsave", "checkptsave", "checkptload", "checkptbeginload",
                  "objectdestroy", "scriptedeventpause", "scriptedeventunpause"]) {
  st["reg" + name]();
  st["reg" + name]();
}
foreach (layer in [0, 1, 2, 3]) { st.regkeyclick(layer); st.regmouseup(layer); }
st.regmessages(4); st.regupdate(); st.regupdate("Second"); st.regdraw();
)"));
  // A script replacing the keyboard's filter stack: the old layer blocks
  // still hold the state's delegates.
  const vlm::KeyboardManager::Filter oldFilter = mKeyboard->GetFilter();
  vlm::KeyboardManager::Filter newFilter;
  newFilter.Resize(vlm::kFilterLayerCount);
  mKeyboard->SetFilter(newFilter);

  // Destroying the state must empty every list it was in, including the layer blocks the old
  // filter still holds.
  mStates.clear();
  EXPECT_TRUE(mKeyboard->OnKeyClick.IsEmpty());
  EXPECT_TRUE(mMouse->OnMouseUp.IsEmpty());
  for (size_t layer = 0; layer < vlm::kFilterLayerCount; ++layer) {
    EXPECT_TRUE(oldFilter.GetLayer(layer).events->OnKeyClick.IsEmpty());
    EXPECT_TRUE(mMouse->GetFilter().GetLayer(layer).events->OnMouseUp.IsEmpty());
  }
  // One handler stays on level unload, and it is not the state's.
  EXPECT_TRUE(mLevels->OnLevelUnload.Size() == 1u);  // the message manager's own
  EXPECT_TRUE(mCheckpoints->OnCheckpointSave.IsEmpty());
  EXPECT_TRUE(mEvents->OnInputPaused.IsEmpty());
  EXPECT_TRUE(mMessages->GetReceivers(4).IsEmpty());

  // Firing everything after the state is gone records nothing.
  mKeyboard->GetFilter().Set(vlm::FILTER_GAME, true);
  ClickKey(vlm::Key::A);
  mLevels->OnLevelUnload.Fire();
  mMessages->SendNow(4, "", "");
  Tick(0.1);
  EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptStateTest, StateDestroyedAfterItsSourcesAreGoneDoesNotTouchThem) {
  ScriptState& state = MakeState();
  ASSERT_TRUE(WithState(state, "st.reglevelunload(); st.regmessages(4); st.regkeyclick(1);"));
  // The message manager is shut down and the level manager is deleted while the state is still
  // registered with both; its destructor must not reach them.
  mMessages->Shutdown();
  mrl::Services::Remove<LevelManager>();
  mLevels.reset();
  mStates.clear();
  // A level manager again for the fixture to take down.
  mLevels = std::make_unique<LevelManager>(*mGame);
  mrl::Services::Add<LevelManager>(mLevels.get());
  // Even so, the keyboard's layer 1 no longer holds the state's key click.
  EXPECT_TRUE(mKeyboard->GetFilter().GetEvents(1)->OnKeyClick.IsEmpty());
}

}  // namespace
}  // namespace tvk::test
