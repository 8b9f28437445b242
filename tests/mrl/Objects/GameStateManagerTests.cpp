/*
 * Tests the GameStateManager singleton's deferred stack and persistent-state changes.
 * RecordingState writes "<call> <label>" to a shared journal from each callback and from its
 * destructor, so the tests compare exact ordered sequences. Push, Pop and the plain persistent
 * calls only queue work, and Update carries it out. The Now variants act at once, but deletion
 * still waits for Update. Each test runs with a MemoryLogger attached and ends with Clear, which
 * must leave both the stack and the persistent set empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mrl/Game.h"
#include "mrl/GameState.h"
#include "mrl/GameStateManager.h"
#include "mrl/LogManager.h"

namespace {

using Lines = std::vector<std::string>;

// A function-local static shared by every state and by the fixture; it is cleared in SetUp and
// TearDown.
Lines& StateJournal() {
  static Lines journal;
  return journal;
}

// Journals "<call> <label>" for every call, and runs an optional hook.
class RecordingState : public mrl::GameState {
 public:
  explicit RecordingState(std::string label) : mLabel(std::move(label)) {}
  // "made" is the label seen when the manager builds a state from a registered name, as in
  // "activate made".
  RecordingState() : RecordingState("made") {}
  // The "delete" line shows exactly when the manager frees a state.
  ~RecordingState() override { StateJournal().push_back("delete " + mLabel); }
  void Activate() override { Record("activate"); }
  void Deactivate() override { Record("deactivate"); }
  void Resume() override { Record("resume"); }
  void Pause() override { Record("pause"); }

  // Runs after each journal line, which lets a test call the manager from inside a state's own
  // callback.
  std::function<void(const std::string&)> mHook;

 private:
  void Record(const std::string& call) {
    StateJournal().push_back(call + " " + mLabel);
    if (mHook) mHook(call);
  }
  std::string mLabel;
};

class GameStateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("StateTest", std::move(logger));
    StateJournal().clear();
  }
  void TearDown() override {
    // Deletes whatever is left; both counts must be zero afterwards.
    mStates.Clear();
    EXPECT_EQ(mStates.GetStackSize(), 0u);
    EXPECT_EQ(mStates.GetPersistentCount(), 0u);
    StateJournal().clear();
    mrl::LogManager::Instance().RemoveLogger("StateTest");
  }
  // Allocated with new and handed to the manager. The journal's "delete" lines show the manager
  // frees these states, so tests never delete them.
  static RecordingState* State(const char* label) { return new RecordingState(label); }
  // Returns the journal and empties it, so the next comparison sees only new lines.
  Lines TakeJournal() {
    Lines taken = StateJournal();
    StateJournal().clear();
    return taken;
  }

  mrl::GameStateManager& mStates = mrl::GameStateManager::Instance();
  mrl::MemoryLogger* mLog = nullptr;
};

// Both pushes are only queued: stack 0 and pending 2 until Update. Update then activates menu,
// pauses it under options, and activates options. The Pop is queued as well; at the next Update,
// options is deactivated, menu resumed, and only then is options deleted.
TEST_F(GameStateManagerTest, StackChangesWaitForUpdateAndPauseAndResumeTheStateBelow) {
  RecordingState* menu = State("menu");
  mStates.Push(menu);
  mStates.Push(State("options"));
  EXPECT_EQ(mStates.GetStackSize(), 0u);
  EXPECT_EQ(mStates.GetPendingCount(), 2u);
  EXPECT_TRUE(StateJournal().empty());

  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"activate menu", "pause menu", "activate options"}));
  EXPECT_EQ(mStates.GetStackSize(), 2u);
  EXPECT_EQ(mStates.GetStackState(0), menu);
  EXPECT_TRUE(menu->IsPaused());

  mStates.Pop();
  EXPECT_EQ(mStates.GetStackSize(), 2u);
  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"deactivate options", "resume menu", "delete options"}));
  EXPECT_EQ(mStates.GetTop(), menu);
  EXPECT_FALSE(menu->IsPaused());
  EXPECT_TRUE(menu->IsActive());
}

// Registering the same name twice is refused. Each push by name builds a separate instance named
// after the registration. An unknown name logs an error and queues nothing.
TEST_F(GameStateManagerTest, PushByNameBuildsANewStateEachTime) {
  ASSERT_TRUE(mStates.RegisterState<RecordingState>("Made"));
  EXPECT_FALSE(mStates.RegisterState<RecordingState>("Made"));
  mStates.Push("Made");
  mStates.Push("Made");
  mStates.Update();
  ASSERT_EQ(mStates.GetStackSize(), 2u);
  EXPECT_NE(mStates.GetStackState(0), mStates.GetStackState(1));
  EXPECT_EQ(mStates.GetTop()->GetName().GetText(), "Made");

  mStates.Push("Unknown");
  EXPECT_TRUE(mLog->Contains("Unknown game state Unknown", mrl::LOG_ERROR));
  EXPECT_EQ(mStates.GetPendingCount(), 0u);
}

// ClearStack deactivates from the top down, then deletes in the same order. The Pop queued after
// it finds an empty stack and warns.
TEST_F(GameStateManagerTest, ClearStackDeactivatesFromTheTopAndPopOnEmptyWarns) {
  mStates.Push(State("bottom"));
  mStates.Push(State("top"));
  mStates.Update();
  TakeJournal();
  mStates.ClearStack();
  mStates.Pop();
  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"deactivate top", "deactivate bottom", "delete top", "delete bottom"}));
  EXPECT_TRUE(mLog->Contains("empty game state stack", mrl::LOG_WARNING));
}

// A push asked for inside activate during an Update is left for the following Update.
TEST_F(GameStateManagerTest, ChangesAskedForDuringUpdateWaitForTheNextOne) {
  RecordingState* first = State("first");
  first->mHook = [this](const std::string& call) {
    if (call == "activate") mStates.Push(State("second"));
  };
  mStates.Push(first);
  mStates.Update();
  EXPECT_EQ(mStates.GetStackSize(), 1u);
  mStates.Update();
  EXPECT_EQ(mStates.GetStackSize(), 2u);
}

// The hook's Pop runs during Update and is queued, so pending is 1 afterwards and the next Update
// warns about the empty stack. Inside its deactivate callback the state is still alive and already
// inactive.
TEST_F(GameStateManagerTest, TopStatePoppingItselfIsDeletedOnlyAtTheNextUpdate) {
  RecordingState* top = State("top");
  mStates.Push(top);
  mStates.Update();
  bool stateStillUsable = false;
  top->mHook = [this, top, &stateStillUsable](const std::string& call) {
    if (call != "deactivate") return;
    mStates.Pop();  // asked again from inside: the stack is empty by then
    stateStillUsable = !top->IsActive();
  };
  mStates.Pop();
  mStates.Update();
  EXPECT_TRUE(stateStillUsable);
  EXPECT_EQ(mStates.GetPendingCount(), 1u);
  mStates.Update();
  EXPECT_TRUE(mLog->Contains("empty game state stack", mrl::LOG_WARNING));
}

// AddPersistentNow activates at once. A second pause or resume of the same state journals nothing.
// RemovePersistentNow deactivates the state and drops its name immediately, but deletion waits for
// Update.
TEST_F(GameStateManagerTest, PersistentStatesAreActivatedPausedResumedAndDeleted) {
  RecordingState* script = State("script");
  mStates.AddPersistentNow("LEVEL_SCRIPT_STATE_a", script);
  EXPECT_EQ(TakeJournal(), (Lines{"activate script"}));
  EXPECT_EQ(mStates.GetPersistent("LEVEL_SCRIPT_STATE_a"), script);

  mStates.PausePersistent("LEVEL_SCRIPT_STATE_a");
  mStates.PausePersistent("LEVEL_SCRIPT_STATE_a");  // already paused: nothing more
  EXPECT_TRUE(script->IsPaused());
  mStates.ResumePersistent("LEVEL_SCRIPT_STATE_a");
  mStates.ResumePersistent("LEVEL_SCRIPT_STATE_a");
  EXPECT_EQ(TakeJournal(), (Lines{"pause script", "resume script"}));

  mStates.RemovePersistentNow("LEVEL_SCRIPT_STATE_a");
  EXPECT_EQ(TakeJournal(), (Lines{"deactivate script"}));  // deactivated now, deleted later
  EXPECT_EQ(mStates.GetPersistent("LEVEL_SCRIPT_STATE_a"), nullptr);
  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"delete script"}));
}

// Persistent additions by pointer or by registered name stay queued until Update, which activates
// them in call order. After RemovePersistent, the state can still be found until Update.
TEST_F(GameStateManagerTest, PlainPersistentChangesWaitForUpdate) {
  ASSERT_TRUE(mStates.RegisterState<RecordingState>("PersistMade"));
  mStates.AddPersistent("hud", State("hud"));
  mStates.AddPersistent("music", "PersistMade");
  EXPECT_EQ(mStates.GetPersistentCount(), 0u);
  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"activate hud", "activate made"}));
  EXPECT_EQ(mStates.GetPersistentCount(), 2u);

  mStates.RemovePersistent("hud");
  EXPECT_NE(mStates.GetPersistent("hud"), nullptr);
  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"deactivate hud", "delete hud"}));
  EXPECT_EQ(mStates.GetPersistent("hud"), nullptr);
  EXPECT_NE(mStates.GetPersistent("music"), nullptr);
}

// The second use of a name is refused with an error, and the refused state has been deleted by the
// time Update has run, while the first stays.
TEST_F(GameStateManagerTest, PersistentNameInUseRefusesAndDeletesTheNewState) {
  mStates.AddPersistentNow("hud", State("first"));
  mStates.AddPersistentNow("hud", State("second"));
  EXPECT_TRUE(mLog->Contains("already exists", mrl::LOG_ERROR));
  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"activate first", "delete second"}));
  EXPECT_EQ(mStates.GetPersistentCount(), 1u);
}

// A pointer-to-member loop checks that each call naming a missing persistent state warns and
// journals nothing.
TEST_F(GameStateManagerTest, UnknownPersistentNamesAreLoggedAndIgnored) {
  using Call = void (mrl::GameStateManager::*)(const mrl::Hash&);
  const Call calls[] = {&mrl::GameStateManager::PausePersistent, &mrl::GameStateManager::ResumePersistent,
                        &mrl::GameStateManager::RemovePersistentNow};
  mrl::GameStateManager& states = mStates;
  for (const Call call : calls) {
    // Clearing first means each check sees only that call's warning.
    mLog->Clear();
    (states.*call)("nobody");
    EXPECT_TRUE(mLog->Contains("No persistent game state nobody", mrl::LOG_WARNING));
  }
  EXPECT_TRUE(StateJournal().empty());
}

// Removing itself from inside its pause callback drops the count to zero at once. The state
// survives until Update, and its deactivate line follows pause.
TEST_F(GameStateManagerTest, PersistentStateMayRemoveItselfFromItsOwnCallback) {
  RecordingState* script = State("script");
  script->mHook = [this, script](const std::string& call) {
    if (call != "pause") return;
    mStates.RemovePersistentNow("self");
    EXPECT_FALSE(script->IsActive());  // still alive inside its own call
  };
  mStates.AddPersistentNow("self", script);
  mStates.PausePersistent("self");
  EXPECT_EQ(mStates.GetPersistentCount(), 0u);
  mStates.Update();
  EXPECT_EQ(TakeJournal(), (Lines{"activate script", "pause script", "deactivate script", "delete script"}));
}

// The same pointer offered three times is taken once. The later attempts log "already held", so
// one stack entry remains and no persistent state is added.
TEST_F(GameStateManagerTest, AStateHeldAlreadyIsNotTakenTwice) {
  RecordingState* state = State("once");
  mStates.Push(state);
  mStates.Push(state);
  mStates.AddPersistentNow("again", state);
  EXPECT_TRUE(mLog->Contains("already held", mrl::LOG_ERROR));
  mStates.Update();
  EXPECT_EQ(mStates.GetStackSize(), 1u);
  EXPECT_EQ(mStates.GetPersistentCount(), 0u);
}

// The queued state was never activated, so it is deleted first without a deactivate line. Then the
// stacked and persistent states are deactivated, then deleted, and the queue is emptied.
TEST_F(GameStateManagerTest, ClearTakesEverythingOffAndDeletesIt) {
  mStates.Push(State("stacked"));
  mStates.Update();
  mStates.AddPersistentNow("kept", State("kept"));
  mStates.Push(State("queued"));
  TakeJournal();
  mStates.Clear();
  EXPECT_EQ(TakeJournal(), (Lines{"delete queued", "deactivate stacked", "deactivate kept", "delete stacked",
                                  "delete kept"}));
  EXPECT_EQ(mStates.GetPendingCount(), 0u);
}

// Game::Tick carries out the queued Push and Pop each frame, and a second, newly made Game keeps
// doing so.
TEST_F(GameStateManagerTest, RunningGameCarriesOutQueuedChangesEachFrame) {
  for (int round = 0; round < 2; ++round) {  // a second game picks the work up as well
    SCOPED_TRACE(round);
    mrl::Game game("States");
    mStates.Push(State("menu"));
    game.Tick(0.016);
    EXPECT_EQ(mStates.GetStackSize(), 1u);
    mStates.Pop();
    game.Tick(0.016);
    EXPECT_EQ(mStates.GetStackSize(), 0u);
    EXPECT_EQ(TakeJournal(), (Lines{"activate menu", "deactivate menu", "delete menu"}));
  }
}

}  // namespace
