/*
 * Tests what single batch steps do to the game, through CutsceneFixture and its GameCam. The steps
 * covered are pause and unpause, togglecam, camalign, the moving and positioning steps, and
 * createobj, plus steps whose objects are destroyed mid-batch. Pauses and camera switch-ons are
 * counted per batch, so the tests check sInputPauseCount, sCameraToggleCount and the cut-scene
 * filter layer across overlapping batches. kCrate is the shared object that moves start from, and
 * PlayOut plays frames until no batch is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CutsceneFixture.h"
#include "Core/ScriptState.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "Physics/Body.h"
#include "mrl/FileSystem.h"

namespace tvk::test {
namespace {

// Only a Transform, at (0.5, 0.25, -1); the expected ends of the move cases are worked from this
// point.
const char* const kCrate = R"(<Object>
    <Component type="Transform"><Vector3 name="Position"><Float32 name="X">0.5</Float32>
      <Float32 name="Y">0.25</Float32><Float32 name="Z">-1</Float32></Vector3></Component></Object>)";

class ScriptedEventTest : public CutsceneFixture {
 protected:
  // Plays frames of the given seconds until no batch is left (at most 100).
  void PlayOut(double seconds) {
    // The 100-frame cap ends the loop for a batch that never finishes, and the checks that follow
    // then fail.
    for (int frame = 0; frame < 100 && mEvents->GetBatchCount() > 0; ++frame) Frame(seconds);
  }
};

TEST_F(ScriptedEventTest, PauseTakesInputStopsThePlayersAndScriptStatesHearIt) {
  // A Type_Player with physics type 1 and a velocity of 2 on x; the pause must zero its body's
  // motion.
  mrl::Object* player = Make("Ruveveve", R"(<Object><Component type="Transform"/>
      <Component type="Physics"><CollisionType name="Type">1</CollisionType>
        <Vector3 name="Velocity"><Float32 name="X">2</Float32></Vector3></Component>
      <Component type="Type_Player"/></Object>)");
  ASSERT_NE(player, nullptr);
  Body& body = *player->GetComponents().Get<OC::Physics>()->GetBody();
  // A nonzero acceleration is set directly so that its clearing can be seen.
  body.mAcceleration = {0.0f, -1.0f, 0.0f};
  AddScript("SCT_PauseListener",
            "function OnScriptedEventPause(state) { ::log.append(\"pause\"); }\n"
            "function OnScriptedEventUnpause(state) { ::log.append(\"unpause\"); }\n");
  // This ScriptState runs SCT_PauseListener, whose two handlers append to the shared log once
  // registered.
  ScriptState state(mrl::Hash("SCT_PauseListener"));
  bind::Table::Root(VM()).SetValue("st", &state);
  ASSERT_TRUE(RunScript("st.regscriptedeventpause(); st.regscriptedeventunpause();"));

  ASSERT_NE(RunEvent("_seb.pause(); _seb.wait(1);"), nullptr);
  // Pause is a step, so the layer is not taken until the first frame runs it.
  EXPECT_FALSE(CutsceneLayerActive(*mGame));
  Frame(0.1);
  EXPECT_TRUE(CutsceneLayerActive(*mGame));
  EXPECT_EQ(body.mVelocity, (mrl::Vector3<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(body.mAcceleration, (mrl::Vector3<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(TakeLog(), "pause");
  // "pause" alone holds input only until its batch ends.
  PlayOut(0.5);
  EXPECT_FALSE(CutsceneLayerActive(*mGame));
  EXPECT_EQ(TakeLog(), "unpause");
  // The handlers are unregistered and the root slot removed while the local ScriptState still
  // exists.
  EXPECT_TRUE(RunScript("st.unregscriptedeventpause(); st.unregscriptedeventunpause();"));
  bind::Table::Root(VM()).DeleteSlot("st");
}

// A steered player loses its target with its speed; one without a target
// keeps its state.
TEST_F(ScriptedEventTest, PauseClearsTheSteeredPlayersTarget) {
  const char* const player = R"(<Object><Component type="Transform"/>
      <Component type="Physics"><CollisionType name="Type">1</CollisionType></Component>
      <Component type="Steering"><Actuator name="Default"/></Component><Component type="Type_Player"/></Object>)";
  OC::Steering& walking = *Make("Walking", player)->GetComponents().Get<OC::Steering>();
  OC::Steering& looking = *Make("Looking", player)->GetComponents().Get<OC::Steering>();
  // Walking has a position target, while Looking has only a look-at goal.
  walking.SetTarget({5.0f, 0.0f, 0.0f}, false);
  looking.SetLookAt({0.0f, 0.0f, 5.0f});
  ASSERT_NE(RunEvent("_seb.pause(); _seb.unpause();"), nullptr);
  Frame(0.1);
  EXPECT_FALSE(walking.GetGoal().HasPosition());
  EXPECT_EQ(walking.GetState(), OC::Steering::STATE_IDLE);
  EXPECT_EQ(looking.GetState(), OC::Steering::STATE_MOVING);
  // Looking keeps moving, and its goal holds only the orientation flag.
  EXPECT_EQ(looking.GetGoal().mFlags, static_cast<mrl::Uint32>(GOAL_ORIENTATION));
}

// Each batch gives back only the pauses it took: "pause", "unpause" counts
// 1, 0 and its end gives nothing more, so another batch's pause stays.
TEST_F(ScriptedEventTest, PauseThenUnpauseInOneBatchGivesBackOnlyItsOwnPause) {
  ASSERT_NE(RunEvent("_seb.pause(); _seb.wait(10);"), nullptr);
  // The second batch pauses and unpauses at 0.5 s. Frames of 0.1 s and 0.5 s make 0.6 s, so it has
  // finished, while the first batch, on its 10 s wait, still holds its pause.
  ASSERT_NE(RunEvent("_seb.wait(0.5); _seb.pause(); _seb.unpause();"), nullptr);
  Frame(0.1);
  EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 1u);
  Frame(0.5);
  EXPECT_EQ(mCounter.finished, 1);
  EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 1u);
  EXPECT_TRUE(CutsceneLayerActive(*mGame));
  // The two events fire only when the count crosses zero. The second batch took it from 1 to 2 and
  // back to 1, so it fired neither.
  EXPECT_EQ(mCounter.paused, 1);
  EXPECT_EQ(mCounter.unpaused, 0);
  // Clearing ends the first batch and returns its pause, so the count reaches zero and
  // OnInputUnpaused fires.
  mEvents->ClearBatches();
  EXPECT_EQ(mCounter.unpaused, 1);
}

TEST_F(ScriptedEventTest, ABatchThatUnpausesEarlyLeavesInputPausedUntilTheOtherBatchEnds) {
  // After 11 one-second frames the first batch has waited 10 s, unpaused and finished, but the
  // second batch still holds one pause until its 20 s wait ends.
  ASSERT_NE(RunEvent("_seb.pause(); _seb.wait(10); _seb.unpause();"), nullptr);
  ASSERT_NE(RunEvent("_seb.pause(); _seb.wait(20);"), nullptr);
  for (int second = 0; second < 11; ++second) Frame(1.0);
  EXPECT_EQ(mCounter.finished, 1);
  EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 1u);
  EXPECT_TRUE(CutsceneLayerActive(*mGame));
  EXPECT_EQ(mCounter.unpaused, 0);
  PlayOut(1.0);
  EXPECT_FALSE(CutsceneLayerActive(*mGame));
  EXPECT_EQ(mCounter.unpaused, 1);
}

TEST_F(ScriptedEventTest, ABatchShutDownBeforeItsPauseRanGivesNothingBack) {
  ScriptEventBatch* holder = RunEvent("_seb.pause(); _seb.wait(10);");
  // After 0.1 s of its 5 s wait, late has not yet reached its pause or togglecam, so shutting its
  // steps down gives nothing back and holder's one pause stays.
  ScriptEventBatch* late = RunEvent("_seb.wait(5); _seb.pause(); _seb.togglecam(true);");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(late, nullptr);
  Frame(0.1);
  late->ShutdownEvents();
  EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 1u);
  EXPECT_TRUE(CutsceneLayerActive(*mGame));
  mEvents->ClearBatches();
  EXPECT_EQ(ScriptedEventSystem::sInputPauseCount, 0u);
}

// On, a look at (4, 0, 0) reached after one second, then off: the game
// camera is active again, at the cut-scene camera's last position, turned
// as it was.
TEST_F(ScriptedEventTest, TogglecamOnThenOffReturnsToThePreviousCameraAtTheCutscenePosition) {
  OC::Transform& gameCamera = *mGameCamera->GetComponents().Get<OC::Transform>();
  // The orientation is kept to show that the return moves the camera without turning it.
  const Quaternion orientation = gameCamera.mOrientation;
  // togglecam(1 == 0) switches the camera off with a computed false.
  ASSERT_NE(RunEvent("_seb.togglecam(true); _seb.lookpt(V(4, 0, 0), 1); _seb.wait(2); _seb.togglecam(1 == 0);"),
            nullptr);
  Frame(0.5);
  EXPECT_EQ(ActiveCamera(), ScriptedEventSystem::GetCamera());
  // sPreviousCamera records which camera was active when the cut-scene camera took over.
  EXPECT_EQ(ScriptedEventSystem::sPreviousCamera, mrl::Hash("GameCam"));
  PlayOut(0.5);
  EXPECT_EQ(ActiveCamera(), mGameCamera->GetComponents().Get<OC::Type_Camera>());
  // The camera looked at the floor point (2, 0, 0) from (2, 10, 10): it
  // keeps that offset from the new point.
  EXPECT_NEAR(gameCamera.mPosition.x, 4.0f, 1e-4f);
  EXPECT_NEAR(gameCamera.mPosition.y, 10.0f, 1e-4f);
  EXPECT_NEAR(gameCamera.mPosition.z, 10.0f, 1e-4f);
  EXPECT_EQ(gameCamera.mOrientation.w, orientation.w);
  EXPECT_EQ(gameCamera.mOrientation.x, orientation.x);
  EXPECT_EQ(ScriptedEventSystem::sCameraToggleCount, 0u);
}

TEST_F(ScriptedEventTest, OnlyTheBatchThatSwitchedTheCameraOnSwitchesItOff) {
  ASSERT_NE(RunEvent("_seb.togglecam(true); _seb.wait(10);"), nullptr);
  // This batch finishes in one frame, but its togglecam(false) changes nothing because it never
  // switched the camera on. The count stays 1 until the first batch's 10 s wait ends inside
  // PlayOut.
  ASSERT_NE(RunEvent("_seb.togglecam(false);"), nullptr);
  Frame(0.1);
  EXPECT_EQ(mCounter.finished, 1);
  EXPECT_EQ(ScriptedEventSystem::sCameraToggleCount, 1u);
  EXPECT_EQ(ActiveCamera(), ScriptedEventSystem::GetCamera());
  PlayOut(1.0);
  EXPECT_EQ(ScriptedEventSystem::sCameraToggleCount, 0u);
  EXPECT_EQ(ActiveCamera(), mGameCamera->GetComponents().Get<OC::Type_Camera>());
}

TEST_F(ScriptedEventTest, CamalignTakesTheObjectsExactPoseOverItsTime) {
  // The marker is at (3, 2, 1) and turned about y, with w and y both 0.7071068.
  mrl::Object* marker = Make("Marker", R"(<Object><Component type="Transform">
      <Vector3 name="Position"><Float32 name="X">3</Float32><Float32 name="Y">2</Float32><Float32 name="Z">1</Float32></Vector3>
      <Quaternion name="Orientation"><Float32 name="W">0.7071068</Float32><Float32 name="X">0</Float32>
        <Float32 name="Y">0.7071068</Float32><Float32 name="Z">0</Float32></Quaternion></Component></Object>)");
  Expose(marker, "_marker");
  ASSERT_NE(RunEvent("_seb.togglecam(true); _seb.camalign(_marker, 1); _seb.wait(5);"), nullptr);
  const OC::Transform& camera = *ScriptedEventSystem::GetCameraObject()->GetComponents().Get<OC::Transform>();
  const OC::Transform& target = *marker->GetComponents().Get<OC::Transform>();
  // After two 0.5 s frames the camera is still short of the marker. After the third it holds the
  // marker's exact position and rotation, not a near value.
  Frame(0.5);
  Frame(0.5);
  EXPECT_NE(camera.mPosition, target.mPosition);
  Frame(0.5);
  EXPECT_EQ(camera.mPosition, target.mPosition);
  EXPECT_EQ(camera.mOrientation.w, target.mOrientation.w);
  EXPECT_EQ(camera.mOrientation.y, target.mOrientation.y);
  bind::Table::Root(VM()).DeleteSlot("_marker");
}

TEST_F(ScriptedEventTest, MovingEventsFollowTheirCurveAndEndExactlyAtTheTarget) {
  // The final flag decides whether a pos step is relative. posobj_linear to (0, 1, 0) with false
  // ends there, and its x at half time is 0.5 + (0 − 0.5)·0.5 = 0.25. posobjname_cubicout with
  // true ends at the crate plus (4, 0, 0). At half time the curves give: cubicin 0.5 + 4·0.125 =
  // 1.0, cubicout 0.5 + 4·0.875 = 4.0, cubicinout 0.5 + 4·0.5 = 2.5. A move over zero seconds
  // arrives in its first update.
  const struct {
    const char* command;
    bool timed;      // over 2 s; else it arrives in its first update
    float halfTime;  // x at half the time
    mrl::Vector3<float> end;
  } cases[] = {
      {"_seb.moveobj_linear(0, 1, 0, 2);", true, 0.5f, {0.5f, 1.25f, -1.0f}},
      {"_seb.posobj_linear(0, 1, 0, 2, false);", true, 0.25f, {0.0f, 1.0f, 0.0f}},
      {"_seb.posobj_cubicinout(V(4.5, 0.25, -1), 2, false);", true, 2.5f, {4.5f, 0.25f, -1.0f}},
      {"_seb.moveobjname_cubicin(V(4, 0, 0), \"Crate\", 2);", true, 1.0f, {4.5f, 0.25f, -1.0f}},
      {"_seb.posobjname_cubicout(4, 0, 0, \"Crate\", 2, true);", true, 4.0f, {4.5f, 0.25f, -1.0f}},
      {"_seb.moveobj_linear(1, 0, 0, 0);", false, 0.0f, {1.5f, 0.25f, -1.0f}},
  };
  for (const auto& move : cases) {
    SCOPED_TRACE(move.command);
    // A fresh crate is made for each case and destroyed at its end, so every case starts at x =
    // 0.5.
    Make("Crate", kCrate);
    ASSERT_NE(RunEvent(std::string("_seb.setfocusobjname(\"Crate\");") + move.command), nullptr);
    Frame(0.5);  // focus set; the move begins and stands at its start
    if (move.timed) {
      EXPECT_EQ(PositionOf("Crate").x, 0.5f);
      Frame(0.5);
      Frame(0.5);  // the pose of t = 1
      // halfTime is the x that the step's curve gives at one second of its two.
      EXPECT_FLOAT_EQ(PositionOf("Crate").x, move.halfTime);
      PlayOut(0.5);
    }
    EXPECT_EQ(PositionOf("Crate"), move.end);
    mrl::ObjectManager::Instance().Destroy(mrl::Hash("Crate"));
  }
}

// Destroying the moved object, the focus object or the cut-scene camera
// while a batch runs ends those steps without effect; the batch goes on.
TEST_F(ScriptedEventTest, ObjectsDestroyedMidBatchEndTheirStepsWithoutEffect) {
  Make("Crate", kCrate);
  Make("Marker", kCrate);
  RunScript("_sobj <- null;");
  ASSERT_NE(RunEvent(R"(
      _seb.setfocusobjname("Crate");
      _seb.togglecam(true);
      _seb.moveobj_linear(0, 1, 0, 2);
      _seb.lookpt(V(1, 0, 0), 1);
      _seb.focusobjcmd("log.append(_sobj == null);");
      _seb.moveobjname_linear(0, 1, 0, "Marker", 2);
      _seb.camalign(_seb.getcamera(), 1);
      _seb.togglecam(false);
      _seb.cmd("log.append(\"end\");");)"),
            nullptr);
  // In the first frame the focus is set, the camera is switched on and the crate's 2 s move
  // begins; the crate is then destroyed mid-move.
  Frame(0.5);
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Crate"));
  Frame(0.5);
  Frame(0.5);
  // Marker and the cut-scene camera, found by sCameraObjectName, are destroyed while the later
  // steps that use them are still pending or running.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Marker"));
  mrl::ObjectManager::Instance().Destroy(mrl::Hash(ScriptedEventSystem::sCameraObjectName));
  PlayOut(0.5);
  // focusobjcmd saw no focus object, and the final cmd still ran. togglecam(false) restored
  // GameCam, and the batch finished once.
  EXPECT_EQ(TakeLog(), "true,end");
  EXPECT_EQ(ActiveCamera(), mGameCamera->GetComponents().Get<OC::Type_Camera>());
  EXPECT_EQ(mCounter.finished, 1);
}

TEST_F(ScriptedEventTest, CreateobjNamesObjectsByARunningNumberSkipsTakenNamesAndLiftsThem) {
  // The box is 3 high, so the lift checked below is half its height, 1.5, plus 0.01.
  const std::string path = Write("objects/TestBox.xml", R"(<Object>
      <Component type="Transform"/>
      <Component type="Physics"><CollisionType name="Type">2</CollisionType>
        <Vector3 name="BoxDimensions"><Float32 name="X">1</Float32><Float32 name="Y">3</Float32>
          <Float32 name="Z">1</Float32></Vector3></Component></Object>)");
  mrl::FileSystem::Instance().AddResource(mrl::Hash("OBJ_TestBox"), path);
  const mrl::Uint32 n = ScriptedEventSystem::sObjectNumber;
  const std::string taken = "OBJ_TestBox" + std::to_string(n);
  // The next number is taken in advance. The first createobj therefore skips it and gets n + 1,
  // the second gets n + 2 and is focused through its true flag, and the counter ends at n + 3.
  Make(taken, "<Object/>");
  ASSERT_NE(RunEvent(R"(
      _seb.createobj("OBJ_TestBox", V(1, 0, 2), false);
      _seb.createobj("OBJ_TestBox", V(-1, 0.5, 0), true);
      _seb.focusobjcmd("log.append(_sobj.getname());");)"),
            nullptr);
  Frame(0.1);
  const std::string first = "OBJ_TestBox" + std::to_string(n + 1);
  const std::string second = "OBJ_TestBox" + std::to_string(n + 2);
  EXPECT_EQ(TakeLog(), second);
  // Both boxes are lifted, the one created with false as well, so the flag chooses focus, not
  // lifting.
  const float lift = 1.5f + 0.01f;
  EXPECT_EQ(PositionOf(first.c_str()), (mrl::Vector3<float>{1.0f, 0.0f + lift, 2.0f}));
  EXPECT_EQ(PositionOf(second.c_str()), (mrl::Vector3<float>{-1.0f, 0.5f + lift, 0.0f}));
  EXPECT_EQ(ScriptedEventSystem::sObjectNumber, n + 3);
}

TEST_F(ScriptedEventTest, CreateobjFocusesAnObjectThatIsNotLiftedAndNamesHaveNoLengthLimit) {
  // An object with only a Transform gets no lift and stands at exactly (1, 2, 3). The
  // 300-character id plus the number is used in full as the name, and the log shows that name's
  // length.
  const std::string id(300, 'K');
  const std::string path = Write("objects/Plain.xml", "<Object><Component type=\"Transform\"/></Object>");
  mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path);
  ASSERT_NE(RunEvent("_seb.createobj(\"" + id + "\", V(1, 2, 3), true); _seb.focusobjcmd(\"log.append(_sobj.getname().len());\");"),
            nullptr);
  Frame(0.1);
  // After creating this object the counter stands one past the number the object took.
  const std::string name = id + std::to_string(ScriptedEventSystem::sObjectNumber - 1);
  EXPECT_EQ(TakeLog(), std::to_string(name.size()));
  EXPECT_EQ(PositionOf(name.c_str()), (mrl::Vector3<float>{1.0f, 2.0f, 3.0f}));
}

}  // namespace
}  // namespace tvk::test
