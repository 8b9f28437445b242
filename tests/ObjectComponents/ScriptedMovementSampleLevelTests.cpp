// The sample level's movers as the game plays them, over real frames with
// steering, paths and physics: the patrol guard walks GuardRoute01 there and
// back (it waits at waypoint 2 and faces -Z at waypoint 3), the wanderer
// roams WanderZone01. Scripts switch, pause and resume them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../Tools/SampleGameFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/Actuator.h"
#include "AI/PathManager.h"
#include "AI/PatrolWaypoint.h"
#include "ComponentFixture.h"
#include "Core/CheckpointSystem.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/ScriptedMovement.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Patrol.h"
#include "Physics/Body.h"
#include "Physics/PhysicsManager.h"

namespace tvk::test {
namespace {

using OC::ScriptedMovement;

// Frame counts convert to seconds through kFrameSeconds; for example, 90 frames times 1/60 s is
// 1.5 s.
constexpr int kFramesPerSecond = 60;
constexpr float kFrameSeconds = 1.0f / kFramesPerSecond;

mrl::Object* Find(const std::string& name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)); }

class ScriptedMovementSampleLevelTest : public SampleGameFixture {
 protected:
  // The scripts start and the physics, path and checkpoint services are initialised before level01
  // loads, so the level's objects load into running services. A failed ASSERT here stops the test
  // before its body runs.
  void SetUp() override {
    SampleGameFixture::SetUp();
    ASSERT_TRUE(StartScripts());
    mrl::Services::Get<PhysicsManager>()->Initialise();
    mrl::Services::Get<PathManager>()->Initialise();
    mrl::Services::Get<CheckpointSystem>()->Initialise();
    ASSERT_TRUE(LoadLevel("level01"));
  }
  void TearDown() override {
    // Any script error logged during a test fails that test here, whatever the test itself
    // checked.
    EXPECT_TRUE(mLog.Matching("A script error").empty());
    mrl::Services::Get<CheckpointSystem>()->Shutdown();
    mrl::Services::Get<PhysicsManager>()->Shutdown();
    SampleGameFixture::TearDown();
  }

  // Looked up anew each time: a checkpoint restore makes the objects again.
  static ScriptedMovement* MoverOf(const std::string& name) {
    mrl::Object* object = Find(name);
    return object ? object->GetComponents().Get<ScriptedMovement>() : nullptr;
  }
  // Returns the route's record for the mover, or nullptr when either object or its component is
  // missing or the route holds no record for it. Tests compare the returned pointer to see whether
  // the same record survives a call.
  static const OC::Type_Patrol::InstanceInfo* RecordOf(const std::string& route, const std::string& mover) {
    mrl::Object* routeObject = Find(route);
    const ScriptedMovement* movement = MoverOf(mover);
    const OC::Type_Patrol* patrol = routeObject ? routeObject->GetComponents().Get<OC::Type_Patrol>() : nullptr;
    return patrol && movement ? patrol->GetPatrolInstance(*movement) : nullptr;
  }
  // The ID of the waypoint the mover heads for (0 for none).
  static mrl::Uint32 HeadingOf(const std::string& name) {
    const ScriptedMovement* movement = MoverOf(name);
    const PatrolWaypoint* waypoint = movement ? movement->GetCurrentWaypoint() : nullptr;
    return waypoint ? waypoint->ID : 0;
  }
  // True only while the mover runs the steps of waypoint id, that is, while it waits or turns
  // there rather than walking.
  static bool RunsStepsAt(const std::string& name, mrl::Uint32 id) {
    const ScriptedMovement* movement = MoverOf(name);
    return movement && movement->AreStepsRunning() && HeadingOf(name) == id;
  }
  // Both getters dereference without checks, so the object must exist with a Transform and, for
  // SpeedOf, a Physics body.
  static mrl::Vector3f PositionOf(const std::string& name) {
    return Find(name)->GetComponents().Get<OC::Transform>()->mPosition;
  }
  static float SpeedOf(const std::string& name) {
    return Find(name)->GetComponents().Get<OC::Physics>()->GetBody()->mVelocity.Length();
  }
  // Y is ignored, so the guard's height does not count; for example, (0, 0.3, 0) and (3, 0, 4) are
  // 5 apart.
  static float HorizontalDistance(const mrl::Vector3f& a, const mrl::Vector3f& b) {
    return mrl::Vector3f(a.x - b.x, 0.0f, a.z - b.z).Length();
  }

  // Plays frames until the condition holds (checked before each frame);
  // false when it still fails after the limit.
  bool TickUntil(const std::function<bool()>& condition, int maxFrames = 60 * kFramesPerSecond) {
    // The condition is checked up to maxFrames + 1 times, but at most maxFrames frames are played.
    // The default of 3600 frames is one minute of game time.
    for (int frame = 0; frame < maxFrames; ++frame) {
      if (condition()) return true;
      Tick();
    }
    return condition();
  }

  LogCapture mLog;
};

TEST_F(ScriptedMovementSampleLevelTest, TheLevelScriptReportsBothMovers) {
  EXPECT_TRUE(mLog.Contains("level01: PatrolGuard01 walks by GuardRoute01."));
  EXPECT_TRUE(mLog.Contains("level01: Wanderer01 walks by WanderZone01."));
}

TEST_F(ScriptedMovementSampleLevelTest, TheGuardWalksItsRouteThereAndBackWaitingAndFacing) {
  // One stretch of frames in which the guard's steps ran. The id is the waypoint it headed for
  // when the steps began. The drift is the largest horizontal distance from where the stretch
  // began. The distanceAtStart is how far it then was from that waypoint. The facingMinusZ value
  // is sampled on the frame the steps ended.
  struct StepRun {
    mrl::Uint32 id;
    int frames;
    float drift;
    float distanceAtStart;
    bool facingMinusZ;
  };
  // A heading is appended only when it differs from the last one. Six entries therefore cover 1,
  // 2, 3, back to 2 and 1, and out to 2 again.
  std::vector<mrl::Uint32> headings{HeadingOf("PatrolGuard01")};
  std::vector<StepRun> runs;
  mrl::Object* guard = Find("PatrolGuard01");
  const OC::Steering& steering = *guard->GetComponents().Get<OC::Steering>();
  const OC::Transform& transform = *guard->GetComponents().Get<OC::Transform>();
  const OC::Type_Patrol& route = *Find("GuardRoute01")->GetComponents().Get<OC::Type_Patrol>();
  mrl::Vector3f runStart;
  const auto walkedThereAndBack = [&] { return headings.size() >= 6; };
  // The loop ends after 60 s of frames, or as soon as the six headings are in.
  for (int frame = 0; frame < 60 * kFramesPerSecond && !walkedThereAndBack(); ++frame) {
    // The running state is read before and after each frame, so the frames where steps start and
    // end can be told apart.
    const bool runningBefore = MoverOf("PatrolGuard01")->AreStepsRunning();
    Tick();
    const ScriptedMovement& guardMovement = *MoverOf("PatrolGuard01");
    // Rising edge: the steps began on this frame, so a new run starts from the current position.
    if (!runningBefore && guardMovement.AreStepsRunning()) {
      runStart = transform.mPosition;
      const mrl::Vector3f at = guardMovement.GetCurrentWaypoint()->Position;
      runs.push_back({HeadingOf("PatrolGuard01"), 0, 0.0f, HorizontalDistance(runStart, at), false});
    }
    if (guardMovement.AreStepsRunning()) {
      ++runs.back().frames;
      runs.back().drift = std::max(runs.back().drift, HorizontalDistance(transform.mPosition, runStart));
    } else if (runningBefore) {
      runs.back().facingMinusZ = steering.GetActuator()->AtOrientation({0.0f, 0.0f, -1.0f}, transform);
    }
    if (HeadingOf("PatrolGuard01") != headings.back()) headings.push_back(HeadingOf("PatrolGuard01"));
  }

  // From its place near waypoint 1: 1 2 3, back to 2 and 1, and on again.
  EXPECT_EQ(headings, (std::vector<mrl::Uint32>{1, 2, 3, 2, 1, 2}));
  // Three step runs are expected: the wait at 2 going out, the turn at 3, and the wait at 2 coming
  // back.
  ASSERT_EQ(runs.size(), 3u);
  // It waits at 2 coming and going, standing still for 1 to 1.5 s, and
  // turns to face -Z at 3.
  for (const StepRun& run : runs) {
    EXPECT_LT(run.distanceAtStart, 0.5f) << "at waypoint " << run.id;
    EXPECT_LT(run.drift, 0.05f) << "at waypoint " << run.id;
  }
  EXPECT_EQ(runs[0].id, 2u);
  EXPECT_EQ(runs[2].id, 2u);
  for (const StepRun& wait : {runs[0], runs[2]}) {
    EXPECT_GE(wait.frames * kFrameSeconds, 1.0f);
    // The 1 s to 1.5 s wait is 60 to 90 frames. Two frames of slack for the edge detection allow
    // up to 92 frames, or about 1.53 s.
    EXPECT_LE(wait.frames * kFrameSeconds, 1.5f + 2 * kFrameSeconds);
  }
  EXPECT_EQ(runs[1].id, 3u);
  EXPECT_TRUE(runs[1].facingMinusZ);
  // One record, the guard's, on the route.
  EXPECT_EQ(route.GetInstances().size(), 1u);
}

TEST_F(ScriptedMovementSampleLevelTest, SetWithItsOwnNameOrAnUnknownNameReturnsFalseAndChangesNothing) {
  // Half a second in, the guard is walking its route and holds a record on it.
  Tick(30);
  const OC::Type_Patrol::InstanceInfo* record = RecordOf("GuardRoute01", "PatrolGuard01");
  ASSERT_NE(record, nullptr);
  const mrl::Uint32 heading = HeadingOf("PatrolGuard01");
  for (const char* name : {"GuardRoute01", "NoSuchRoute"}) {
    const std::string call = std::string("_objects.get(\"PatrolGuard01\").getScriptedMovement().set(\"") + name + "\")";
    EXPECT_FALSE(Evaluate<bool>(call, true)) << name;
    // The pointer must be the same one, so the record was neither moved nor made again.
    EXPECT_EQ(RecordOf("GuardRoute01", "PatrolGuard01"), record) << name;
    EXPECT_EQ(HeadingOf("PatrolGuard01"), heading) << name;
    EXPECT_TRUE(Evaluate<bool>("_objects.get(\"PatrolGuard01\").getScriptedMovement().HasMovementType()")) << name;
  }
}

TEST_F(ScriptedMovementSampleLevelTest, PauseDuringTheWaitStopsItAndResumeHeadsForTheNextWaypoint) {
  // The guard first reaches the wait at waypoint 2, then plays 10 frames of it before the pause.
  ASSERT_TRUE(TickUntil([] { return RunsStepsAt("PatrolGuard01", 2); }));
  Tick(10);
  ASSERT_TRUE(RunScript("_objects.get(\"PatrolGuard01\").getScriptedMovement().Pause();"));
  EXPECT_FALSE(MoverOf("PatrolGuard01")->AreStepsRunning());
  EXPECT_FALSE(MoverOf("PatrolGuard01")->IsActive());
  // It stands well past the end of the wait.
  const mrl::Vector3f pausedAt = PositionOf("PatrolGuard01");
  // These 120 frames (2 s) outlast the longest wait of 1.5 s, so a wait still counting during the
  // pause would have ended and sent the guard on.
  Tick(2 * kFramesPerSecond);
  EXPECT_LT(HorizontalDistance(PositionOf("PatrolGuard01"), pausedAt), 0.01f);
  EXPECT_LT(SpeedOf("PatrolGuard01"), 0.01f);

  ASSERT_TRUE(RunScript("_objects.get(\"PatrolGuard01\").getScriptedMovement().Resume();"));
  EXPECT_TRUE(MoverOf("PatrolGuard01")->IsActive());
  // Resume does not finish the interrupted wait. It heads straight for the next waypoint, 3.
  EXPECT_EQ(HeadingOf("PatrolGuard01"), 3u);
  ASSERT_TRUE(TickUntil([] { return RunsStepsAt("PatrolGuard01", 3); }, 10 * kFramesPerSecond));
  // Waypoint 3 of GuardRoute01 lies at x 6.5, z -6.5. The guard must stand within 0.5 of it when
  // its steps there begin.
  EXPECT_LT(HorizontalDistance(PositionOf("PatrolGuard01"), {6.5f, 0.0f, -6.5f}), 0.5f);
}

TEST_F(ScriptedMovementSampleLevelTest, ResumeWhenNotPausedDoesNothing) {
  const std::string resume = "_objects.get(\"PatrolGuard01\").getScriptedMovement().Resume();";
  // Walking: the same waypoint and the same goal.
  Tick(20);
  const mrl::Vector3f goal = Find("PatrolGuard01")->GetComponents().Get<OC::Steering>()->GetGoal().mPosition;
  const mrl::Uint32 heading = HeadingOf("PatrolGuard01");
  ASSERT_TRUE(RunScript(resume));
  EXPECT_EQ(HeadingOf("PatrolGuard01"), heading);
  const mrl::Vector3f goalAfter = Find("PatrolGuard01")->GetComponents().Get<OC::Steering>()->GetGoal().mPosition;
  // The comparison is exact, because the goal must be left untouched, not just set again to a
  // nearby point.
  EXPECT_EQ(HorizontalDistance(goal, goalAfter), 0.0f);
  // Waiting: the wait goes on.
  ASSERT_TRUE(TickUntil([] { return RunsStepsAt("PatrolGuard01", 2); }));
  ASSERT_TRUE(RunScript(resume));
  EXPECT_TRUE(RunsStepsAt("PatrolGuard01", 2));
  // A goal with no flags set means the steering has no target during the wait, and Resume does not
  // give it one.
  EXPECT_EQ(Find("PatrolGuard01")->GetComponents().Get<OC::Steering>()->GetGoal().mFlags, 0u);
  Tick(kFramesPerSecond / 2);
  EXPECT_TRUE(RunsStepsAt("PatrolGuard01", 2));
}

// A route with a transition step at its only waypoint, another route of four
// waypoints along z = 8.5, and a guard on the first one, made in the running
// level north of the middle.
constexpr const char* kFirstRoute = R"(<Object><Component type="Type_Patrol"><Waypoint>
  <Vector3 name="Position"><Float32 name="X">2.5</Float32><Float32 name="Y">0</Float32><Float32 name="Z">10.5</Float32></Vector3>
  <IncomingEvent name="Transition"><Uint32 name="WaypointID">3</Uint32><Uint32 name="TransitionDirection">2</Uint32>
  <String name="ScriptedTypeName">OtherRoute</String></IncomingEvent></Waypoint></Component></Object>)";

// Four waypoints, at x 0.5, 2.5, 4.5 and 6.5, all on z = 8.5. The test below meets the one with ID
// 3 at x 4.5, and the one with ID 2 after it going backward.
std::string OtherRouteXml() {
  std::string text = R"(<Object><Component type="Type_Patrol">)";
  for (const char* x : {"0.5", "2.5", "4.5", "6.5"})
    text += std::string(R"(<Waypoint><Vector3 name="Position"><Float32 name="X">)") + x +
            R"(</Float32><Float32 name="Y">0</Float32><Float32 name="Z">8.5</Float32></Vector3></Waypoint>)";
  return text + "</Component></Object>";
}

// The mover starts 1 unit west of FirstRoute's single waypoint at (2.5, 10.5), so its first
// arrival comes quickly.
constexpr const char* kTransitioner = R"(<Object resource="OBJ_PatrolGuard"><Component type="Transform">
  <Vector3 name="Position"><Float32 name="X">1.5</Float32><Float32 name="Y">0.3</Float32><Float32 name="Z">10.5</Float32></Vector3>
  </Component><Component type="ScriptedMovement"><String name="MovementObjectName">FirstRoute</String></Component></Object>)";

TEST_F(ScriptedMovementSampleLevelTest, ATransitionTakesTheMoverToWaypointThreeOfTheOtherRouteGoingBackward) {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  // The routes come first, so FirstRoute already exists when the mover is initialised and looks it
  // up by name.
  for (const auto& [name, xml] : {std::pair<std::string, std::string>{"FirstRoute", kFirstRoute},
                                  {"OtherRoute", OtherRouteXml()},
                                  {"Transitioner01", kTransitioner}}) {
    mrl::Object* object = ReadObject(name, xml);
    ASSERT_NE(object, nullptr) << name;
    objects.InitialiseObject(object);
  }
  // Heading 1 is FirstRoute's only waypoint, where the transition step lives.
  ASSERT_EQ(HeadingOf("Transitioner01"), 1u);

  ASSERT_TRUE(TickUntil([] { return MoverOf("Transitioner01")->GetMovementObjectName() == "OtherRoute"; },
                        10 * kFramesPerSecond));
  EXPECT_EQ(RecordOf("FirstRoute", "Transitioner01"), nullptr);
  ASSERT_NE(RecordOf("OtherRoute", "Transitioner01"), nullptr);
  // The transition's WaypointID 3 lands on index 2, so indexes here run one below the IDs. Its
  // TransitionDirection of 2 sets both the record and the mover going backward.
  EXPECT_EQ(RecordOf("OtherRoute", "Transitioner01")->WaypointIndex, 2u);
  EXPECT_EQ(RecordOf("OtherRoute", "Transitioner01")->PatrolDirection, ScriptedMovement::kBackward);
  EXPECT_EQ(MoverOf("Transitioner01")->GetDirection(), ScriptedMovement::kBackward);
  EXPECT_EQ(HeadingOf("Transitioner01"), 3u);

  // It gets there and goes on backward, to waypoint 2.
  ASSERT_TRUE(TickUntil([] { return HeadingOf("Transitioner01") != 3; }, 10 * kFramesPerSecond));
  EXPECT_LT(HorizontalDistance(PositionOf("Transitioner01"), {4.5f, 0.0f, 8.5f}), 0.5f);
  EXPECT_EQ(HeadingOf("Transitioner01"), 2u);
}

TEST_F(ScriptedMovementSampleLevelTest, AModeZeroWandererNeverStops) {
  std::vector<mrl::Vector3f> destinations;
  int stillFrames = 0;
  int longestStill = 0;
  // These 1200 frames are 20 s of roaming.
  for (int frame = 0; frame < 20 * kFramesPerSecond; ++frame) {
    Tick();
    const ScriptedMovement& wanderer = *MoverOf("Wanderer01");
    ASSERT_TRUE(wanderer.IsActive()) << "frame " << frame;
    ASSERT_NE(wanderer.GetCurrentWaypoint(), nullptr) << "frame " << frame;
    EXPECT_FALSE(wanderer.AreStepsRunning());
    const mrl::Vector3f destination = wanderer.GetCurrentWaypoint()->Position;
    // A destination is recorded only when it moves, so the vector lists each distinct target in
    // turn.
    if (destinations.empty() || HorizontalDistance(destinations.back(), destination) > 0.0f)
      destinations.push_back(destination);
    // Counts the consecutive frames below 0.05 speed. Staying under 60 means the wanderer never
    // stood still for a whole second.
    stillFrames = SpeedOf("Wanderer01") < 0.05f ? stillFrames + 1 : 0;
    longestStill = std::max(longestStill, stillFrames);
  }
  EXPECT_GE(destinations.size(), 4u);
  EXPECT_LT(longestStill, kFramesPerSecond);
  // Every destination lies in the zone's 3 x 3 rectangle round (-9, 0, -1).
  for (const mrl::Vector3f& point : destinations) {
    // The zone's centre (-9, -1) plus or minus 1.5 gives x in [-10.5, -7.5] and z in [-2.5, 0.5].
    EXPECT_GE(point.x, -10.5f);
    EXPECT_LE(point.x, -7.5f);
    EXPECT_GE(point.z, -2.5f);
    EXPECT_LE(point.z, 0.5f);
  }
  const PatrolWaypoint& last = *MoverOf("Wanderer01")->GetCurrentWaypoint();
  EXPECT_FALSE(last.HasSteps());
}

TEST_F(ScriptedMovementSampleLevelTest, ACheckpointPutsThePatrollerBackAtWaypointTwoGoingBackward) {
  CheckpointSystem& checkpoints = *mrl::Services::Get<CheckpointSystem>();
  const auto atTwoGoingBackward = [] {
    // WaypointIndex 1 is the second waypoint, the one with ID 2, since indexes run one below the
    // IDs.
    const OC::Type_Patrol::InstanceInfo* record = RecordOf("GuardRoute01", "PatrolGuard01");
    return record && record->WaypointIndex == 1 && record->PatrolDirection == ScriptedMovement::kBackward;
  };
  ASSERT_TRUE(TickUntil(atTwoGoingBackward));
  Tick(10);
  // The save goes to the slot after the current one. The countdown frames plus one are played
  // before the guard is allowed to walk on.
  ASSERT_TRUE(checkpoints.Save(checkpoints.GetCurrentSlot() + 1));
  Tick(CheckpointSystem::sSaveCountdownFrames + 1);
  // It walks on to waypoint 1 and turns again before the restore.
  ASSERT_TRUE(TickUntil([] { return HeadingOf("PatrolGuard01") == 1; }));
  // The guard has left the saved state, so only the restore can bring it back.
  ASSERT_FALSE(atTwoGoingBackward());

  checkpoints.Load();
  ASSERT_TRUE(checkpoints.IsRestoring());
  // The restore takes frames to finish. It is given up to 600 of them, 10 s.
  ASSERT_TRUE(TickUntil([&] { return !checkpoints.IsRestoring(); }, 600));
  ASSERT_TRUE(atTwoGoingBackward());
  EXPECT_TRUE(MoverOf("PatrolGuard01")->HasMovementType());
  EXPECT_EQ(HeadingOf("PatrolGuard01"), 2u);
  // Going backward it runs waypoint 2's outgoing wait there, then heads for 1.
  ASSERT_TRUE(TickUntil([] { return RunsStepsAt("PatrolGuard01", 2); }, 10 * kFramesPerSecond));
  EXPECT_EQ(MoverOf("PatrolGuard01")->GetDirection(), ScriptedMovement::kBackward);
  // The wait lasts 1 s to 1.5 s, so 3 s of frames is room enough for it to end.
  ASSERT_TRUE(TickUntil([] { return !MoverOf("PatrolGuard01")->AreStepsRunning(); }, 3 * kFramesPerSecond));
  EXPECT_EQ(HeadingOf("PatrolGuard01"), 1u);
}

}  // namespace
}  // namespace tvk::test
