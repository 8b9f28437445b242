/*
 * Tests the batch life cycle of the scripted-event system through CutsceneFixture. A script file
 * run by RunEvent queues one batch, each game frame steps every batch, and a batch is removed,
 * firing OnBatchFinished, when its last step ends. The cases cover missing files, empty and
 * instant scripts, how waits spend frame time, and two batches at once. Others cover holding by
 * the pause bit or the enabled flag, and nested runevent calls. The rest cover clearing by level
 * unload, checkpoint restore or a command, scripts that keep _seb after its batch, and Shutdown
 * followed by Initialise.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CutsceneFixture.h"
#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"

namespace tvk::test {
namespace {

class ScriptedEventSystemTest : public CutsceneFixture {
 protected:
  // A level without objects; its unload fires the level manager's event.
  void LoadEmptyLevel() {
    // A level must be loaded for Unload to have something to unload; this one builds no objects.
    Write("levels/cutscene_test_level.xml", "<Level><Objects/></Level>");
    LevelManager& levels = *mrl::Services::Get<LevelManager>();
    levels.Load("cutscene_test_level");
    // Building spreads over frames. Twenty frames of 0.01 s is the limit, and the assert below
    // fails the test if the level is still building.
    for (int frame = 0; frame < 20 && levels.IsBuilding(); ++frame) Frame(0.01);
    ASSERT_FALSE(levels.IsBuilding());
  }
};

TEST_F(ScriptedEventSystemTest, AMissingFileIsLoggedWithItsPathAndQueuesNothing) {
  LogCapture log;
  mEvents->RunEvent("events/missing.nut");
  // The error is logged at LOG_ERROR with the path exactly as passed. No batch is made, so
  // OnBatchStarted never fires.
  EXPECT_TRUE(log.Contains("Error running scripted event. File not found: events/missing.nut", mrl::LOG_ERROR));
  EXPECT_EQ(mEvents->GetBatchCount(), 0u);
  EXPECT_EQ(mCounter.started, 0);
}

TEST_F(ScriptedEventSystemTest, AnEmptyScriptFinishesAtTheNextUpdateOnce) {
  // A script that appends no step still queues and starts a batch.
  ASSERT_NE(RunEvent("// appends nothing"), nullptr);
  EXPECT_EQ(mCounter.started, 1);
  EXPECT_EQ(mCounter.finished, 0);
  Frame(0.1);
  EXPECT_EQ(mCounter.finished, 1);
  EXPECT_EQ(mEvents->GetBatchCount(), 0u);
  // The second frame proves the finished event is not fired again for a batch that is already
  // gone.
  Frame(0.1);
  EXPECT_EQ(mCounter.finished, 1);
}

// Every step here takes no time, so all five run in the one 0.1 s frame. The log order shows the
// cmd ran before focusobjcmd, and that focusobjcmd saw the focus object as _sobj. After the batch,
// _sobj is null again.
TEST_F(ScriptedEventSystemTest, InstantEventsPlayInOneUpdateAndSobjIsNullAfter) {
  ASSERT_NE(RunEvent(R"(
      _seb.setfocusobjname("GameCam");
      _seb.cmd("log.append(\"cmd\");");
      _seb.focusobjcmd("log.append(_sobj.getname());");
      _seb.pause();
      _seb.unpause();)"),
            nullptr);
  Frame(0.1);
  EXPECT_EQ(mCounter.finished, 1);
  EXPECT_EQ(TakeLog(), "cmd,GameCam");
  EXPECT_EQ(mCounter.paused, 1);
  EXPECT_EQ(mCounter.unpaused, 1);
  EXPECT_TRUE(Evaluate<bool>("_sobj == null"));
}

// With 0.4 s frames, the first wait is still current after one frame and ends in the second, which
// leaves index 1. The batch is only expected to finish in the third frame.
TEST_F(ScriptedEventSystemTest, AWaitEndsInTheFrameItIsReachedAndTheRestOfThatFrameIsNotCarriedOver) {
  ScriptEventBatch* batch = RunEvent("_seb.wait(0.5); _seb.wait(0.5);");
  ASSERT_NE(batch, nullptr);
  Frame(0.4);
  EXPECT_EQ(batch->GetCurrentIndex(), 0u);
  Frame(0.4);
  EXPECT_EQ(batch->GetCurrentIndex(), 1u);
  EXPECT_EQ(mCounter.finished, 0);
  Frame(0.4);
  EXPECT_EQ(mCounter.finished, 1);
}

// RunEvent begins the first step at once: the lookpt has already added its point to the cinematic
// control before any frame is played.
TEST_F(ScriptedEventSystemTest, TheFirstEventBeginsBeforeRunEventReturns) {
  ASSERT_NE(RunEvent("_seb.lookpt(V(1, 0, 1), 2);"), nullptr);
  EXPECT_EQ(ScriptedEventSystem::GetCinematicControl()->GetPointCount(), 1);
}

// Each frame steps both batches by the same time. Both reach index 1 after 1.2 s and both finish
// in the third frame, so the finished count is 2.
TEST_F(ScriptedEventSystemTest, TwoBatchesStepSideBySide) {
  ScriptEventBatch* first = RunEvent("_seb.wait(1); _seb.wait(1);");
  ScriptEventBatch* second = RunEvent("_seb.wait(1); _seb.wait(1);");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Frame(0.6);
  Frame(0.6);
  EXPECT_EQ(first->GetCurrentIndex(), 1u);
  EXPECT_EQ(second->GetCurrentIndex(), 1u);
  Frame(0.6);
  EXPECT_EQ(mCounter.finished, 2);
}

// The same one-second wait is run under each of two holds. Either hold must clear mEnabled and
// freeze the wait through five 0.6 s frames. After release, the 0.6 s already spent still counts:
// 0.6 + 0.3 = 0.9 s does not finish the wait, while 0.1 s more makes 1.0 s and does.
TEST_F(ScriptedEventSystemTest, ThePauseBitAndEnabledHoldAWaitWhichThenResumes) {
  PauseSystem& pause = *mrl::Services::Get<PauseSystem>();
  const struct {
    const char* name;
    std::function<void(bool)> hold;
  } holds[] = {
      {"pause bit",
       [&](bool on) { on ? pause.set(PauseSystem::SCRIPTED_EVENTS) : pause.unset(PauseSystem::SCRIPTED_EVENTS); }},
      {"enabled", [](bool on) { RunScript(on ? "_sevents.enabled = false;" : "_sevents.enabled = true;"); }},
  };
  for (const auto& hold : holds) {
    SCOPED_TRACE(hold.name);
    // The baseline is taken per case because both cases share mCounter.
    const int finished = mCounter.finished;
    ScriptEventBatch* batch = RunEvent("_seb.wait(1);");
    ASSERT_NE(batch, nullptr);
    Frame(0.6);
    hold.hold(true);
    EXPECT_FALSE(mEvents->mEnabled);
    // These 3 s of frames would end a one-second wait three times over if the hold did not stop
    // it.
    for (int frame = 0; frame < 5; ++frame) Frame(0.6);
    EXPECT_EQ(mCounter.finished, finished);
    hold.hold(false);
    Frame(0.3);
    EXPECT_EQ(mCounter.finished, finished);
    Frame(0.1);
    EXPECT_EQ(mCounter.finished, finished + 1);
  }
}

// The inner script runs while the outer one is still appending, and its batch with one wait is
// queued first, at index 0. The outer batch still receives its second wait after the nested call,
// and _seb is null once the outer run returns.
TEST_F(ScriptedEventSystemTest, ANestedRunEventGivesSebBackToTheOuterScript) {
  const std::string inner = Write("events/inner.nut", "_seb.wait(5);");
  ScriptEventBatch* outer = RunEvent("_seb.wait(1); _sevents.runevent(\"" + inner + "\"); _seb.wait(1);");
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(mEvents->GetBatchCount(), 2u);
  EXPECT_EQ(mEvents->GetBatch(0)->GetEventCount(), 1u);
  EXPECT_EQ(outer->GetEventCount(), 2u);
  EXPECT_TRUE(Evaluate<bool>("_seb == null"));
}

// Unloading the level clears every batch at once. Pause and camera are given back, so
// OnInputUnpaused fires once and GameCam is active again, but OnBatchFinished is not fired.
TEST_F(ScriptedEventSystemTest, UnloadingTheLevelMidBatchReleasesPauseAndCameraWithoutFinishing) {
  LoadEmptyLevel();
  ASSERT_NE(RunEvent("_seb.pause(); _seb.togglecam(true); _seb.wait(5);"), nullptr);
  // This frame runs the pause and togglecam steps before the unload.
  Frame(0.1);
  EXPECT_TRUE(CutsceneLayerActive(*mGame));
  EXPECT_EQ(ActiveCamera(), ScriptedEventSystem::GetCamera());
  mrl::Services::Get<LevelManager>()->Unload();
  EXPECT_EQ(mEvents->GetBatchCount(), 0u);
  EXPECT_FALSE(CutsceneLayerActive(*mGame));
  EXPECT_EQ(ActiveCamera(), mGameCamera->GetComponents().Get<OC::Type_Camera>());
  EXPECT_EQ(mCounter.unpaused, 1);
  EXPECT_EQ(mCounter.finished, 0);
}

TEST_F(ScriptedEventSystemTest, TheStartOfACheckpointRestoreClearsEveryBatch) {
  ASSERT_NE(RunEvent("_seb.pause(); _seb.wait(5);"), nullptr);
  ASSERT_NE(RunEvent("_seb.wait(5);"), nullptr);
  Frame(0.1);
  // The checkpoint's begin-load event is fired directly. Both batches go, the one pause is
  // returned, and neither batch counts as finished.
  mrl::Services::Get<CheckpointSystem>()->OnCheckpointBeginLoad.Fire("level", 1);
  EXPECT_EQ(mEvents->GetBatchCount(), 0u);
  EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 0u);
  EXPECT_EQ(mCounter.finished, 0);
}

// The command clears both batches while the first one is being stepped:
// every step is shut down once and nothing of them runs afterwards; a
// script that kept a batch gets a script error.
TEST_F(ScriptedEventSystemTest, ACommandThatUnloadsTheLevelInsideABatchEndsEveryBatchSafely) {
  LoadEmptyLevel();
  ASSERT_NE(RunEvent(R"(
      kept <- _seb;
      _seb.pause();
      _seb.cmd("_levels.unload();");
      _seb.cmd("log.append(\"after\");");
      _seb.wait(1);)"),
            nullptr);
  // The escaped quotes make the second batch's command append "second". An empty log afterwards
  // shows that neither batch ran any step after the unload.
  ASSERT_NE(RunEvent("_seb.cmd(\"log.append(\\\"second\\\");\");"), nullptr);
  Frame(0.1);
  EXPECT_EQ(mEvents->GetBatchCount(), 0u);
  EXPECT_EQ(TakeLog(), "");
  EXPECT_EQ(mCounter.paused, 1);
  EXPECT_EQ(mCounter.unpaused, 1);
  EXPECT_EQ(mCounter.finished, 0);
  // A second frame shows that no step of either batch is left to run later.
  Frame(0.1);
  EXPECT_EQ(TakeLog(), "");
  LogCapture log;
  // kept still refers to the first batch, which the unload destroyed. Using it fails the script,
  // and the log says "was destroyed".
  EXPECT_FALSE(RunScript("kept.wait(1);"));
  EXPECT_TRUE(log.Contains("was destroyed"));
}

// wait(0) lets the batch end in its first frame. Each later use through kept, whether it appends a
// step, reads the focus or pauses, must fail the script and log "was destroyed".
TEST_F(ScriptedEventSystemTest, ABatchKeptAfterItsEndIsAScriptErrorNotFreedMemory) {
  ASSERT_NE(RunEvent("kept <- _seb; _seb.wait(0);"), nullptr);
  Frame(0.1);
  ASSERT_EQ(mCounter.finished, 1);
  for (const char* use : {"kept.wait(1);", "kept.getfocusobj();", "kept.pause();"}) {
    SCOPED_TRACE(use);
    LogCapture log;
    EXPECT_FALSE(RunScript(use));
    EXPECT_TRUE(log.Contains("was destroyed"));
  }
}

TEST_F(ScriptedEventSystemTest, AKeptBatchAnswersWithItsCurrentFocusWhileItPlays) {
  ASSERT_NE(RunEvent(R"(
      kept <- _seb;
      log.append(_seb.getfocusobj() == null);
      _seb.setfocusobjname("GameCam");
      _seb.wait(1);)"),
            nullptr);
  // No focus is set while the script is still appending steps.
  EXPECT_EQ(TakeLog(), "true");
  Frame(0.1);
  // After one frame the focus step has run and the wait is holding the batch, so kept answers with
  // GameCam.
  EXPECT_EQ(Evaluate<std::string>("kept.getfocusobj().getname()"), "GameCam");
}

// A step appended through a kept batch while it plays begins once, when it
// becomes current.
TEST_F(ScriptedEventSystemTest, AStepAppendedWhileTheBatchPlaysBeginsOnce) {
  // The cmd step, run in the first frame, appends a lookpt through kept. The batch then has two
  // steps and one point, so the appended lookpt began exactly once when it became current; the
  // batch finishes by the second frame.
  ASSERT_NE(RunEvent("kept <- _seb; _seb.cmd(\"kept.lookpt(V(1, 0, 0), 1);\");"), nullptr);
  Frame(0.5);
  EXPECT_EQ(ScriptedEventSystem::GetCinematicControl()->GetPointCount(), 1);
  EXPECT_EQ(mEvents->GetBatch(0)->GetEventCount(), 2u);
  Frame(0.5);
  EXPECT_EQ(mCounter.finished, 1);
}

// _scam exists because the fixture initialised the system. Shutdown ends the running batch,
// returns its pause, destroys the camera object and sets _scam to null. Initialise then makes a
// new cinematic control with no points.
TEST_F(ScriptedEventSystemTest, ShutdownDestroysTheCameraAndInitialiseMakesItAgain) {
  EXPECT_TRUE(Evaluate<bool>("_scam != null"));
  ASSERT_NE(RunEvent("_seb.pause(); _seb.wait(5);"), nullptr);
  Frame(0.1);
  mEvents->Shutdown();
  EXPECT_EQ(ScriptedEventSystem::GetCameraObject(), nullptr);
  EXPECT_TRUE(Evaluate<bool>("_scam == null"));
  EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 0u);
  mEvents->Initialise();
  EXPECT_NE(ScriptedEventSystem::GetCinematicControl(), nullptr);
  EXPECT_TRUE(Evaluate<bool>("_scam.pointcount() == 0"));
}

}  // namespace
}  // namespace tvk::test
