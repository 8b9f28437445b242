// Patrol waypoints: making steps by name, running a list for a mover, deep
// copies and moves, the shared step pointer, and the waypoint's XML.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../ObjectComponents/SteeringFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/PatrolFace.h"
#include "AI/PatrolScaleMovement.h"
#include "AI/PatrolSetAnim.h"
#include "AI/PatrolTransition.h"
#include "AI/PatrolWait.h"
#include "AI/PatrolWaypoint.h"
#include "ObjectComponents/Transform.h"
#include "PatrolTestSupport.h"
#include "mrl/FileInfo.h"
#include "mrl/Random.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

constexpr float kPi = 3.1415927f;

// Makes a Wait step through CreateStep by name and casts it, relying on "Wait" giving a PatrolWait
// (the kind-name check below confirms it). Setting MinWaitTime and MaxWaitTime to the same value
// makes the wait a fixed length. Only lists 1 and 2 make a step, so callers pass one of those.
PatrolWait& AddWait(PatrolWaypoint& waypoint, float seconds, mrl::Uint32 list = PatrolWaypoint::kIncoming) {
  auto& wait = static_cast<PatrolWait&>(*waypoint.CreateStep(list, "Wait"));
  wait.MinWaitTime = wait.MaxWaitTime = seconds;
  return wait;
}

TEST(PatrolWaypoint, CreateStepMakesTheFiveKindsByExactName) {
  struct Case {
    mrl::Uint32 list;
    const char* kind;
    bool made;
  };
  // Names match exactly: "wait" in lower case, an unknown kind and an empty name make nothing, and
  // so do lists 0 and 3 even with a valid kind.
  const Case cases[] = {
      {1, "Wait", true},  {1, "Face", true},       {2, "Transition", true}, {2, "ScaleMovement", true},
      {2, "SetAnim", true}, {1, "wait", false},     {1, "Dance", false},     {1, "", false},
      {0, "Wait", false},   {3, "Wait", false},
  };
  PatrolWaypoint waypoint;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " in list " + std::to_string(c.list));
    // Counting before and after checks that only the named list grows, by one on success and by
    // none on failure. This relies on GetSteps returning an empty list for lists 0 and 3.
    const size_t before = waypoint.GetSteps(c.list).size();
    PatrolEvent* step = waypoint.CreateStep(c.list, c.kind);
    EXPECT_EQ(step != nullptr, c.made);
    EXPECT_EQ(waypoint.GetSteps(c.list).size(), before + (c.made ? 1 : 0));
    if (!step) continue;
    EXPECT_STREQ(step->GetKindName(), c.kind);
    EXPECT_EQ(step->GetWaypoint(), &waypoint);
    EXPECT_EQ(waypoint.GetSteps(c.list).back().get(), step) << "appended at the end";
  }
  // One successful CreateStep is enough for HasSteps, and a fresh waypoint has none.
  EXPECT_TRUE(waypoint.HasSteps());
  EXPECT_FALSE(PatrolWaypoint().HasSteps());
}

// Steps that do not start are passed over, at the start and between steps;
// a list where none starts is finished at once.
TEST(PatrolWaypoint, ARunPassesOverStepsThatDoNotStart) {
  mrl::Object object;
  TestMover mover(object);
  PatrolWaypoint spentOnly;
  // The only step is spent, so StartSteps finds nothing to start and returns false. The outgoing
  // list is empty and also returns false.
  AddWait(spentOnly, 0.0f).RunType = PatrolEvent::kRunSpent;
  EXPECT_FALSE(spentOnly.StartSteps(PatrolWaypoint::kIncoming, mover));
  EXPECT_FALSE(spentOnly.StartSteps(PatrolWaypoint::kOutgoing, mover)) << "an empty list";

  PatrolWaypoint waypoint;
  AddWait(waypoint, 0.0f).RunType = PatrolEvent::kRunSpent;
  AddWait(waypoint, 0.0f);
  AddWait(waypoint, 0.0f).RunType = PatrolEvent::kRunSpent;
  AddWait(waypoint, 0.0f);
  // Steps are spent, wait, spent, wait. StartSteps passes over step 0 and starts step 1, so the
  // mover's mRunningStep is 1. The zero-second wait ends on the first update, step 2 is passed
  // over and step 3 starts. The next update ends step 3 and the list, which resets mRunningStep to
  // 0.
  ASSERT_TRUE(waypoint.StartSteps(PatrolWaypoint::kIncoming, mover));
  EXPECT_EQ(mover.mRunningStep, 1u);
  EXPECT_EQ(waypoint.UpdateSteps(PatrolWaypoint::kIncoming, 0.1f, mover), PatrolEvent::kRunning);
  EXPECT_EQ(mover.mRunningStep, 3u);
  EXPECT_EQ(waypoint.UpdateSteps(PatrolWaypoint::kIncoming, 0.1f, mover), PatrolEvent::kDone);
  EXPECT_EQ(mover.mRunningStep, 0u);
}

// Each mover keeps its own place in a list it shares with others (the
// waypoints of a patrol zone are shared by its movers).
TEST(PatrolWaypoint, MoversSharingAWaypointKeepTheirOwnPlaceInItsList) {
  mrl::Object object;
  TestMover first(object);
  TestMover second(object);
  PatrolWaypoint shared;
  // The first mover finishes the 0.5 s wait with a 0.6 s update and moves to the run-once wait at
  // index 1. The second mover starts at index 0 without moving the first. Whether a run-once step
  // has run is kept in the shared step, not in the mover. So when the second mover's wait ends, it
  // passes over index 1 and finishes.
  AddWait(shared, 0.5f);
  AddWait(shared, 0.5f).RunType = PatrolEvent::kRunOnce;
  ASSERT_TRUE(shared.StartSteps(PatrolWaypoint::kIncoming, first));
  EXPECT_EQ(shared.UpdateSteps(PatrolWaypoint::kIncoming, 0.6f, first), PatrolEvent::kRunning);
  EXPECT_EQ(first.mRunningStep, 1u) << "the first mover is at the run-once wait";
  ASSERT_TRUE(shared.StartSteps(PatrolWaypoint::kIncoming, second));
  EXPECT_EQ(second.mRunningStep, 0u);
  EXPECT_EQ(first.mRunningStep, 1u) << "the second arrival leaves the first mover's place";
  EXPECT_EQ(shared.UpdateSteps(PatrolWaypoint::kIncoming, 0.6f, first), PatrolEvent::kDone);
  EXPECT_EQ(shared.UpdateSteps(PatrolWaypoint::kIncoming, 0.6f, second), PatrolEvent::kDone)
      << "the run-once wait is spent for both";

  TestMover stray(object);
  // An index of 9 is beyond the two steps, and list 7 does not exist. In both cases UpdateSteps
  // reports kDone rather than failing.
  stray.mRunningStep = 9;
  EXPECT_EQ(shared.UpdateSteps(PatrolWaypoint::kIncoming, 0.1f, stray), PatrolEvent::kDone)
      << "a place past the list's end finishes it";
  EXPECT_EQ(shared.UpdateSteps(7, 0.1f, stray), PatrolEvent::kDone) << "so does a list that does not exist";
}

TEST(PatrolWaypoint, StopAllStopsEveryStepOfEveryList) {
  mrl::Object object;
  TestMover mover(object);
  PatrolWaypoint waypoint;
  PatrolWait& incoming = AddWait(waypoint, 5.0f);
  PatrolWait& outgoing = AddWait(waypoint, 5.0f, PatrolWaypoint::kOutgoing);
  // The waits are started and updated directly, not through StartSteps. Their elapsed times are
  // then 1 s, so a zero afterwards can only come from StopAllSteps stopping both lists.
  for (PatrolWait* wait : {&incoming, &outgoing}) {
    ASSERT_TRUE(wait->Start(mover));
    wait->Update(1.0, mover);
  }
  waypoint.StopAllSteps(mover);
  EXPECT_EQ(incoming.GetElapsed(), 0.0f);
  EXPECT_EQ(outgoing.GetElapsed(), 0.0f);
}

TEST(PatrolWaypoint, ACopyClonesItsStepsAndBindsThemToItself) {
  // Seeding keeps any random draw made while deciding starts the same on every run.
  mrl::Random::Seed(38);
  mrl::Object object;
  TestMover mover(object);
  PatrolWaypoint original;
  original.Position = {4.0f, 0.0f, 2.0f};
  original.IsValid = false;
  original.ID = 6;
  AddWait(original, 0.0f).Frequency = 3;
  original.CreateStep(PatrolWaypoint::kOutgoing, "Face");

  PatrolWaypoint copy(original);
  EXPECT_EQ(copy.Position, original.Position);
  EXPECT_EQ(copy.ID, 6u);
  EXPECT_FALSE(copy.IsValid);
  ASSERT_EQ(copy.GetSteps(1).size(), 1u);
  ASSERT_EQ(copy.GetSteps(2).size(), 1u);
  EXPECT_NE(copy.GetSteps(1)[0], original.GetSteps(1)[0]);
  EXPECT_EQ(copy.GetSteps(1)[0]->GetWaypoint(), &copy);
  EXPECT_EQ(copy.GetSteps(2)[0]->GetWaypoint(), &copy);
  EXPECT_EQ(copy.GetSteps(1)[0]->Frequency, 3u);
  // With Frequency 3, neither of the first two attempts starts the wait. Both are still counted as
  // attempts on the copy's own step.
  EXPECT_FALSE(copy.StartSteps(1, mover));
  EXPECT_FALSE(copy.StartSteps(1, mover));
  EXPECT_EQ(copy.GetSteps(1)[0]->GetAttempts(), 2u);
  EXPECT_EQ(original.GetSteps(1)[0]->GetAttempts(), 0u) << "the copy's counters are its own";

  PatrolWaypoint assigned;
  AddWait(assigned, 1.0f);
  // Assignment discards assigned's own 1 s wait and clones copy's steps, attempt counts included,
  // then binds the clones to assigned.
  assigned = copy;
  ASSERT_EQ(assigned.GetSteps(1).size(), 1u) << "assignment replaces the steps";
  EXPECT_EQ(assigned.GetSteps(1)[0]->GetAttempts(), 2u);
  EXPECT_EQ(assigned.GetSteps(1)[0]->GetWaypoint(), &assigned);
  copy.Position = {0.0f, 0.0f, 9.0f};
  // The Face step's point is the waypoint position plus 0.5 on z, fixed when the step is bound:
  // {4,0,2} gives {4,0,2.5}. Moving the waypoint to {0,0,9} changes nothing until SetWaypoint
  // rebinds the step, which gives {0,0,9.5}.
  EXPECT_EQ(static_cast<PatrolFace&>(*copy.GetSteps(2)[0]).Position, (mrl::Vector3f{4.0f, 0.0f, 2.5f}));
  copy.GetSteps(2)[0]->SetWaypoint(&copy);
  EXPECT_EQ(static_cast<PatrolFace&>(*copy.GetSteps(2)[0]).Position, (mrl::Vector3f{0.0f, 0.0f, 9.5f}))
      << "binding derives the facing point from the new waypoint";
}

// A growing vector moves its waypoints: their steps must follow them.
TEST(PatrolWaypoint, AMovedWaypointsStepsFollowIt) {
  std::vector<PatrolWaypoint> route;
  // Twenty emplace_back calls force the vector to reallocate, moving waypoints already inside it.
  // Each Face step must still point at its waypoint's current address.
  for (int i = 0; i < 20; ++i) {
    route.emplace_back();
    route.back().CreateStep(PatrolWaypoint::kIncoming, "Face");
  }
  for (const PatrolWaypoint& waypoint : route) EXPECT_EQ(waypoint.GetSteps(1)[0]->GetWaypoint(), &waypoint);
  PatrolWaypoint taken = std::move(route[3]);
  EXPECT_EQ(taken.GetSteps(1)[0]->GetWaypoint(), &taken);
}

TEST(PatrolWaypoint, TheLastOwnerOfAStepDestroysItOnce) {
  int destroyed = 0;
  // Three owners share one CountingStep. The destruction counter only moves when the last owner
  // resets, and only by one.
  SharedPtr<PatrolEvent> first(new CountingStep(&destroyed));
  SharedPtr<PatrolEvent> second = first;
  SharedPtr<PatrolEvent> third = second;
  first.reset();
  second.reset();
  EXPECT_EQ(destroyed, 0);
  third.reset();
  EXPECT_EQ(destroyed, 1);
}

// ---- A run over real frames ----

class PatrolWaypointRunTest : public SteeringFixture {};

TEST_F(PatrolWaypointRunTest, WaitThenFaceRunInTurnAndTheListEndsWhenTheFaceIsDone) {
  // The walker starts facing +z. RotAngle of -pi/2 makes the Face step turn it to face -x, at a
  // rotation speed limited by the actuator's MaxRotSpeed.
  mrl::Object* walker = MakeSteered(
      "Walker", ActuatorXml{.name = "Human",
                            .more = "<Float32 name=\"MaxRotSpeed\">4</Float32><Float32 name=\"RotRadius\">0.05</Float32>"
                                    "<Float32 name=\"AlignSlowRadius\">0.3</Float32>"}
                    .Text());
  TestMover mover(*walker);
  PatrolWaypoint waypoint;
  AddWait(waypoint, 0.3f);
  static_cast<PatrolFace&>(*waypoint.CreateStep(PatrolWaypoint::kIncoming, "Face")).RotAngle = -kPi / 2.0f;
  const OC::Transform& transform = *walker->GetComponents().Get<OC::Transform>();

  ASSERT_TRUE(waypoint.StartSteps(PatrolWaypoint::kIncoming, mover));
  constexpr float kFrame = 0.05f;
  float waited = 0.0f;
  int frame = 0;
  mrl::Uint32 result = PatrolEvent::kRunning;
  // Runs up to 200 frames of 0.05 s and stops as soon as the list stops running. Frame advances
  // the world before the steps are updated, so each update sees that frame's turn.
  for (; frame < 200 && result == PatrolEvent::kRunning; ++frame) {
    Frame(kFrame);
    const mrl::Uint32 stepBefore = mover.mRunningStep;
    result = waypoint.UpdateSteps(PatrolWaypoint::kIncoming, kFrame, mover);
    // An index of 0 before the update means the frame belonged to the wait, including the frame on
    // which the wait ends and the Face starts.
    if (stepBefore == 0) {
      waited += kFrame;
      EXPECT_NEAR(transform.GetForwardVector().z, 1.0f, 1e-5f) << "no turn while waiting";
    }
    // While the Face step still runs, the turn must be unfinished. Together with the final check,
    // this shows the list ends on the very frame the facing is reached, not later.
    if (result == PatrolEvent::kRunning && mover.mRunningStep == 1) {
      EXPECT_GT(std::fabs(transform.GetForwardVector().x + 1.0f), 0.001f) << "still turning at frame " << frame;
    }
  }
  EXPECT_EQ(result, PatrolEvent::kDone);
  // Sums of 0.05 only approximate 0.3. The window of 0.3 to 0.4 therefore lets the wait end on the
  // frame its elapsed time reaches 0.3, or on the frame after.
  EXPECT_GT(waited, 0.3f);
  EXPECT_LT(waited, 0.3f + 2.0f * kFrame);
  EXPECT_NEAR(transform.GetForwardVector().x, -1.0f, 0.01f) << "the list ends on the frame the face is done";
}

// ---- XML ----

constexpr const char* kWaypointXml =
    "<Waypoint><Uint32 name=\"ID\">4</Uint32>"
    "<Vector3 name=\"Position\"><Float32 name=\"X\">1</Float32><Float32 name=\"Y\">0</Float32>"
    "<Float32 name=\"Z\">-2</Float32></Vector3><Boolean name=\"IsValid\">false</Boolean>"
    "<IncomingEvent name=\"Wait\"><Uint32 name=\"Frequency\">2</Uint32><Uint32 name=\"Probability\">0.5</Uint32>"
    "<Uint32 name=\"RunType\">0</Uint32><Float32 name=\"MinWaitTime\">1</Float32>"
    "<Float32 name=\"MaxWaitTime\">3</Float32></IncomingEvent>"
    "<IncomingEvent name=\"ScaleMovement\"><Uint32 name=\"Frequency\">1</Uint32>"
    "<Uint32 name=\"Probability\">1</Uint32><Uint32 name=\"RunType\">1</Uint32>"
    "<Uint32 name=\"ScaleAttribute\">0</Uint32><Uint32 name=\"ScaleType\">1</Uint32>"
    "<Float32 name=\"ScaleVal\">0.5</Float32><String name=\"ScaleName\">Sneak</String></IncomingEvent>"
    "<OutgoingEvent name=\"Transition\"><Uint32 name=\"Frequency\">1</Uint32>"
    "<Uint32 name=\"Probability\">1</Uint32><Uint32 name=\"RunType\">0</Uint32>"
    "<Uint32 name=\"WaypointID\">3</Uint32><Uint32 name=\"TransitionDirection\">2</Uint32>"
    "<String name=\"ScriptedTypeName\">RouteB</String></OutgoingEvent></Waypoint>";

// Writes the waypoint under a fresh "Waypoint" root, so its text can be compared with the parsed
// source as written by the same document writer.
std::string Written(const PatrolWaypoint& waypoint) {
  vlm::xml::Document document;
  vlm::xml::Element root = document.AppendElement("Waypoint");
  waypoint.Serialise(root);
  return document.ToString();
}

TEST(PatrolWaypointXml, AWaypointReadsAndWritesItsMembersAndStepsInOrder) {
  const ScratchFolder folder("PatrolWaypointXml");
  vlm::xml::Document source;
  source.Parse(kWaypointXml);
  PatrolWaypoint waypoint;
  waypoint.Deserialise(source.FirstChildElement("Waypoint"));
  EXPECT_EQ(waypoint.ID, 4u);
  EXPECT_EQ(waypoint.Position, (mrl::Vector3f{1.0f, 0.0f, -2.0f}));
  EXPECT_FALSE(waypoint.IsValid);
  ASSERT_EQ(waypoint.GetSteps(1).size(), 2u);
  ASSERT_EQ(waypoint.GetSteps(2).size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<PatrolWait&>(*waypoint.GetSteps(1)[0]).MaxWaitTime, 3.0f);
  EXPECT_EQ(static_cast<PatrolTransition&>(*waypoint.GetSteps(2)[0]).ScriptedTypeName, "RouteB");
  // The texts match only if members are written in order (ID, Position, IsValid), followed by the
  // incoming steps in list order and then the outgoing ones, each with every member read.
  EXPECT_EQ(Written(waypoint), source.ToString()) << "written back as read";

  // Writing to a file and reading it back into a new waypoint must give the same text as the
  // in-memory round trip.
  ASSERT_TRUE(waypoint.Serialise(mrl::FileInfo("waypoint.xml")));
  PatrolWaypoint reread;
  ASSERT_TRUE(reread.Deserialise(mrl::FileInfo("waypoint.xml")));
  EXPECT_EQ(Written(reread), source.ToString()) << "the file form keeps everything";
}

// A damaged file: an unknown kind, a step without a kind, text where a
// number stands. Each is logged with the file and line; the rest loads.
TEST(PatrolWaypointXml, DamagedStepsAreLoggedWithTheirLineAndTheRestLoads) {
  const ScratchFolder folder("PatrolWaypointDamaged");
  const std::string path = folder.Write(
      "damaged.xml",
      "<Waypoint>\n"
      "<IncomingEvent name=\"Dance\"><Uint32 name=\"Frequency\">2</Uint32></IncomingEvent>\n"
      "<IncomingEvent name=\"Wait\"><Float32 name=\"MinWaitTime\">soon</Float32>\n"
      "<Float32 name=\"MaxWaitTime\">3</Float32><Uint32 name=\"Frequency\">-1</Uint32></IncomingEvent>\n"
      "<OutgoingEvent><Float32 name=\"RotAngle\">1</Float32></OutgoingEvent>\n"
      "<OutgoingEvent name=\"Face\"><Float32 name=\"RotAngle\">1.5</Float32></OutgoingEvent>\n"
      "</Waypoint>\n");
  const LogCapture log;
  PatrolWaypoint waypoint;
  // Damage within steps still lets the file load as a whole.
  ASSERT_TRUE(waypoint.Deserialise(mrl::FileInfo(path)));
  ASSERT_EQ(waypoint.GetSteps(1).size(), 1u);
  const auto& wait = static_cast<const PatrolWait&>(*waypoint.GetSteps(1)[0]);
  // Members that fail to read keep their defaults: MinWaitTime stays 0 and Frequency stays 1,
  // while the readable MaxWaitTime of 3 is taken.
  EXPECT_EQ(wait.MinWaitTime, 0.0f);
  EXPECT_EQ(wait.MaxWaitTime, 3.0f);
  EXPECT_EQ(wait.Frequency, 1u);
  ASSERT_EQ(waypoint.GetSteps(2).size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<const PatrolFace&>(*waypoint.GetSteps(2)[0]).RotAngle, 1.5f);
  // Each fault must be logged exactly once, with the file name, line, element and name.
  for (const char* where : {"damaged.xml:2: IncomingEvent \"Dance\"", "damaged.xml:3: Float32 \"MinWaitTime\"",
                            "damaged.xml:4: Uint32 \"Frequency\"", "damaged.xml:5: OutgoingEvent"})
    EXPECT_EQ(log.Matching(where).size(), 1u) << where;
}

}  // namespace
}  // namespace tvk::test
