// The patrol steps: the three gates, each kind's start, update and stop on
// a steered mover, the steps that are passed over, and their XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "../ObjectComponents/SteeringFixture.h"
#include "../Tools/ScriptTestSupport.h"
#include "AI/Actuator.h"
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

// Single-precision pi for facing angles; the Face test uses a quarter turn, kPi / 2.
constexpr float kPi = 3.1415927f;

// Gives the next random value scaled to compare with a step's probability, so a test can reseed
// and know in advance what the gate will see.
double Draw() { return mrl::Random::Next() / 32767.0; }

// Each started string has one character per arrival, 1 when the step started. After a run-once
// step (RunType 1) starts, its RunType becomes 2 and it never starts again; other run types, even
// unknown ones such as 7, are left as they are.
TEST(PatrolGates, FrequencyRunTypeAndProbabilityDecideWhichArrivalsRun) {
  struct Case {
    const char* what;
    mrl::Uint32 frequency;
    mrl::Uint32 runType;
    float probability;
    const char* started;
    mrl::Uint32 runTypeAfter;
  };
  // Frequency 3 passes the 3rd, 6th and 9th arrivals, while 0 and 1 pass every arrival. In the
  // last case the draw refuses the step, so RunType stays 1 instead of being spent.
  const Case cases[] = {
      {"every third arrival", 3, 0, 1.0f, "001001001", 0},
      {"frequency 0 passes every time", 0, 0, 1.0f, "111111111", 0},
      {"frequency 1 passes every time", 1, 0, 1.0f, "111111111", 0},
      {"run once", 1, 1, 1.0f, "100000000", 2},
      {"run once, on the third arrival", 3, 1, 1.0f, "001000000", 2},
      {"spent", 1, 2, 1.0f, "000000000", 2},
      {"an unknown run type acts like 0", 1, 7, 1.0f, "111111111", 7},
      {"probability 0", 1, 0, 0.0f, "000000000", 0},
      {"a refused draw does not spend a run-once step", 1, 1, 0.0f, "000000000", 1},
  };
  mrl::Object object;
  TestMover mover(object);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reseeding before each case gives every case the same sequence of draws.
    mrl::Random::Seed(38);
    PatrolWait step(nullptr);
    step.Frequency = c.frequency;
    step.RunType = c.runType;
    step.Probability = c.probability;
    EXPECT_EQ(Arrivals(step, mover, 9), c.started);
    EXPECT_EQ(step.RunType, c.runTypeAfter);
  }
}

// One draw per attempt that passed the frequency gate, passing when it is
// not above the probability.
TEST(PatrolGates, ProbabilityTakesOneDrawAfterTheFrequencyGate) {
  // The first draw after seed 11 is what the gate sees on the second arrival, because frequency 2
  // stops the first arrival before any draw.
  mrl::Random::Seed(11);
  const double first = Draw();
  const double second = Draw();
  // The smallest probability that the draw does not exceed, and the one below.
  float atDraw = static_cast<float>(first);
  // Narrowing the double may round below it, so stepping once toward 2 gives the smallest float
  // not below the draw. Stepping down once from that value, as the other case does, gives a float
  // just below the draw.
  if (atDraw < first) atDraw = std::nextafter(atDraw, 2.0f);
  mrl::Object object;
  TestMover mover(object);
  for (const bool atTheDraw : {true, false}) {
    SCOPED_TRACE(atTheDraw ? "probability equal to the draw" : "probability just below it");
    CountingStep step;
    step.Frequency = 2;
    step.Probability = atTheDraw ? atDraw : std::nextafter(atDraw, 0.0f);
    mrl::Random::Seed(11);
    // With the probability equal to the draw the second arrival starts; one float less refuses it.
    EXPECT_EQ(Arrivals(step, mover, 2), atTheDraw ? "01" : "00");
    // Only one value was taken, so the next draw is the second one, which shows the blocked first
    // attempt drew nothing.
    EXPECT_EQ(Draw(), second) << "the blocked first attempt drew nothing";
  }
}

// Clones copy the gates and the attempt count but then keep their own. A run-once route step
// therefore runs once for each clone, while the route's own RunType stays run-once.
TEST(PatrolGates, ClonesCarryTheGatesAndRunOnceHoldsPerClone) {
  mrl::Random::Seed(3);
  mrl::Object object;
  TestMover mover(object);
  PatrolWait route(nullptr);
  route.RunType = PatrolEvent::kRunOnce;
  const std::unique_ptr<PatrolEvent> first = route.Clone();
  const std::unique_ptr<PatrolEvent> second = route.Clone();
  EXPECT_EQ(Arrivals(*first, mover, 3), "100");
  EXPECT_EQ(Arrivals(*second, mover, 3), "100") << "the second mover's clone runs once more";
  EXPECT_EQ(route.RunType, PatrolEvent::kRunOnce);
  // A clone made from a clone that has already run is spent too.
  EXPECT_EQ(first->Clone()->RunType, PatrolEvent::kRunSpent) << "a clone of a spent step stays spent";

  PatrolWait counted(nullptr);
  counted.Frequency = 3;
  // Frequency 3 blocks the first two arrivals. The clone copies that count of 2, so its next
  // arrival is the third and starts, while the original still holds 2.
  EXPECT_EQ(Arrivals(counted, mover, 2), "00");
  const std::unique_ptr<PatrolEvent> copy = counted.Clone();
  EXPECT_EQ(copy->GetAttempts(), 2u);
  EXPECT_EQ(Arrivals(*copy, mover, 1), "1") << "the attempt counter travels with the clone";
  EXPECT_EQ(counted.GetAttempts(), 2u);
}

// The bounds are given with the minimum above the maximum, and the drawn duration must still lie
// between 2 and 5.
TEST(PatrolWait, WaitsADrawnTimeBetweenItsBoundsInEitherOrder) {
  mrl::Object object;
  TestMover mover(object);
  float shortest = 10.0f;
  float longest = 0.0f;
  for (mrl::Uint32 seed = 1; seed <= 40; ++seed) {
    mrl::Random::Seed(seed);
    PatrolWait wait(nullptr);
    wait.MinWaitTime = 5.0f;
    wait.MaxWaitTime = 2.0f;
    ASSERT_TRUE(wait.Start(mover));
    const float duration = wait.GetDuration();
    ASSERT_GE(duration, 2.0f);
    ASSERT_LE(duration, 5.0f);
    shortest = std::min(shortest, duration);
    longest = std::max(longest, duration);
    // updates counts every Update call, including the one that returns done. The step ends on the
    // first update whose total time exceeds the duration: with 3.1 it runs through 12 updates
    // (3.0) and ends on the 13th (3.25).
    int updates = 1;
    while (wait.Update(0.25, mover) == PatrolEvent::kRunning) ++updates;
    EXPECT_GT(updates * 0.25f, duration) << "seed " << seed;
    EXPECT_LE((updates - 1) * 0.25f, duration) << "ends on the first update past its time";
    // Stop resets the elapsed time to 0.
    wait.Stop(mover);
    EXPECT_EQ(wait.GetElapsed(), 0.0f);
  }
  // Across 40 seeds the durations must spread by more than 1.5 of the possible 3.
  EXPECT_GT(longest - shortest, 1.5f) << "the time is drawn, not fixed";

  // With the bounds left as made, an update of no time keeps the step running, and the next
  // update, of 0.001, ends it.
  PatrolWait none(nullptr);
  ASSERT_TRUE(none.Start(mover));
  EXPECT_EQ(none.Update(0.0, mover), PatrolEvent::kRunning) << "no time has passed yet";
  EXPECT_EQ(none.Update(0.001, mover), PatrolEvent::kDone);
}

// ---- Steps on a steered mover ----

class PatrolStepTest : public SteeringFixture {
 protected:
  // Members added to the Human actuator: turning limits that Face relies on, and a scale named
  // Sneak of 0.25 that ScaleMovement looks up by name.
  static constexpr const char* kTurning =
      "<Float32 name=\"MaxRotSpeed\">4</Float32><Float32 name=\"RotRadius\">0.05</Float32>"
      "<Float32 name=\"AlignSlowRadius\">0.3</Float32><Scale name=\"Sneak\">0.25</Scale>";

  // Makes a steered object whose actuator carries kTurning.
  mrl::Object* Walker(const std::string& name = "Walker") {
    return MakeSteered(name, ActuatorXml{.name = "Human", .more = kTurning}.Text());
  }
  static mrl::Vector3f ForwardOf(mrl::Object* object) {
    return object->GetComponents().Get<OC::Transform>()->GetForwardVector();
  }
};

TEST_F(PatrolStepTest, FaceTurnsTheMoverToItsAngleAndEndsThere) {
  mrl::Object* walker = Walker();
  TestMover mover(*walker);
  PatrolWaypoint waypoint;
  waypoint.Position = {0.0f, 0.0f, 0.0f};
  // A Face step made on a waypoint places its facing point relative to that waypoint's position.
  auto& face = static_cast<PatrolFace&>(*waypoint.CreateStep(PatrolWaypoint::kIncoming, "Face"));
  face.RotAngle = kPi / 2.0f;
  SteeringOf(walker).SetTarget({5.0f, 0.0f, 5.0f}, false);

  ASSERT_TRUE(face.Start(mover));
  // Start places the facing point 0.5 from the waypoint at the step's angle. A quarter turn gives
  // (0.5, 0, 0); angle 0 gives 0.5 along z, as the XML test below shows.
  EXPECT_NEAR(face.Position.x, 0.5f, 1e-5f);
  EXPECT_NEAR(face.Position.z, 0.0f, 1e-5f);
  // The earlier target must be gone after Start, leaving orientation as the only goal.
  EXPECT_EQ(SteeringOf(walker).GetGoal().mFlags, static_cast<mrl::Uint32>(GOAL_ORIENTATION)) << "the goals went first";
  // An update with no time passed has not turned the mover yet.
  EXPECT_EQ(face.Update(0.0, mover), PatrolEvent::kRunning);
  int frames = 0;
  // Frames advance the steering until Face reports done. The cap of 200 keeps a step that never
  // ends from hanging the test.
  while (face.Update(0.05, mover) == PatrolEvent::kRunning && frames < 200) {
    Frame(0.05);
    ++frames;
  }
  EXPECT_GT(frames, 2);
  // Facing +x means the mover reached the quarter-turn angle.
  EXPECT_NEAR(ForwardOf(walker).x, 1.0f, 0.01f);
  face.Stop(mover);
  // Stop clears every steering goal.
  EXPECT_EQ(SteeringOf(walker).GetGoal().mFlags, 0u);
}

TEST_F(PatrolStepTest, ScaleMovementSetsTheActuatorsScaleAndEndsAtOnce) {
  struct Case {
    const char* what;
    mrl::Uint32 attribute;
    mrl::Uint32 type;
    float value;
    const char* name;
    float speed;
    float accel;
  };
  // Attribute 0 is speed and 1 is acceleration; any other changes nothing. Types 1 and 3 set the
  // value clamped to 0..1, so 1.7 gives 1 and -0.2 gives 0. Type 0 looks the value up by name:
  // Sneak gives 0.25, and an unknown name changes nothing.
  const Case cases[] = {
      {"speed above 1 is clamped", 0, 1, 1.7f, "", 1.0f, 0.5f},
      {"speed below 0 is clamped", 0, 1, -0.2f, "", 0.0f, 0.5f},
      {"acceleration", 1, 3, 0.3f, "", 0.5f, 0.3f},
      {"speed by name", 0, 0, 0.9f, "Sneak", 0.25f, 0.5f},
      {"acceleration by name", 1, 0, 0.9f, "Sneak", 0.5f, 0.25f},
      {"an unknown name changes nothing", 0, 0, 0.9f, "Sprint", 0.5f, 0.5f},
      {"another attribute changes nothing", 2, 1, 0.9f, "", 0.5f, 0.5f},
  };
  mrl::Object* walker = Walker();
  TestMover mover(*walker);
  Actuator& actuator = ActuatorOf(walker);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both scales are reset to 0.5 so that each case starts from the same actuator.
    actuator.mSpeedScale = 0.5f;
    actuator.mAccelScale = 0.5f;
    PatrolScaleMovement step(nullptr);
    step.ScaleAttribute = c.attribute;
    step.ScaleType = c.type;
    step.ScaleVal = c.value;
    step.ScaleName = c.name;
    ASSERT_TRUE(step.Start(mover));
    // Start leaves the actuator alone; the single Update applies the scale and reports done.
    EXPECT_EQ(actuator.mSpeedScale, 0.5f) << "the work waits for the update";
    EXPECT_EQ(step.Update(0.0, mover), PatrolEvent::kDone);
    EXPECT_FLOAT_EQ(actuator.mSpeedScale, c.speed);
    EXPECT_FLOAT_EQ(actuator.mAccelScale, c.accel);
  }
}

// A kind that drives a component the mover lacks says so once and never
// starts; its gates are left untouched.
TEST_F(PatrolStepTest, AStepWhoseMoverLacksItsComponentIsReportedOnceAndPassedOver) {
  // Bare has only a Transform, so it lacks the component each of the three kinds drives.
  mrl::Object* bare = Make("Bare", "<Component type=\"Transform\"/>");
  TestMover mover(*bare);
  PatrolWaypoint waypoint;
  for (const char* kind : {"Face", "ScaleMovement", "SetAnim"}) {
    SCOPED_TRACE(kind);
    PatrolEvent& step = *waypoint.CreateStep(PatrolWaypoint::kIncoming, kind);
    step.RunType = PatrolEvent::kRunOnce;
    const LogCapture log;
    // Over three arrivals none starts and the run-once type is not spent, while exactly one error
    // naming the object is logged.
    EXPECT_EQ(Arrivals(step, mover, 3), "000");
    EXPECT_EQ(step.RunType, PatrolEvent::kRunOnce);
    EXPECT_EQ(log.Matching("\"Bare\"").size(), 1u);
    EXPECT_EQ(log.Matching("\"Bare\"").at(0).level, mrl::LOG_ERROR);
  }
}

TEST_F(PatrolStepTest, SetAnimOfAnUnknownAnimationIsLoggedAndPassedOver) {
  // The controller exists but has no animation named Dance, so Start fails and logs the name.
  mrl::Object* figure = Make("Figure", "<Component type=\"AnimationController\"/>");
  TestMover mover(*figure);
  PatrolSetAnim step(nullptr);
  step.AnimName = "Dance";
  const LogCapture log;
  EXPECT_FALSE(step.Start(mover));
  EXPECT_TRUE(log.Contains("ERROR - PatrolSetAnim failed to transition to anim: Dance", mrl::LOG_ERROR));
}

// RouteB is a route with waypoints 5 and 3; Crate is an object with no route.
TEST_F(PatrolStepTest, TransitionStartsOnlyForAWaypointOfAnExistingRoute) {
  const std::string waypoints =
      "<Waypoint><Uint32 name=\"ID\">5</Uint32><Vector3 name=\"Position\"/></Waypoint>"
      "<Waypoint><Uint32 name=\"ID\">3</Uint32><Vector3 name=\"Position\"/></Waypoint>";
  ASSERT_NE(Make("RouteB", "<Component type=\"Type_Patrol\">" + waypoints + "</Component>"), nullptr);
  ASSERT_NE(Make("Crate", "<Component type=\"Transform\"/>"), nullptr);
  mrl::Object* walker = Walker();
  struct Case {
    const char* route;
    mrl::Uint32 id;
    bool started;
    const char* logged;
  };
  // An empty route name fails without a log. An unknown object or an object without a route is
  // logged. An unknown waypoint ID fails without a log.
  const Case cases[] = {
      {"", 3, false, nullptr},
      {"Nobody", 3, false, "ERROR: PatrolTransition encountered invalid object during initialization."},
      {"Crate", 3, false, "ERROR: PatrolTransition failed to initialize Type_Patrol."},
      {"RouteB", 9, false, nullptr},
      {"RouteB", 3, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + std::to_string(c.id));
    // A fresh mover for each case keeps mSwitches empty until this case's update.
    TestMover mover(*walker);
    PatrolTransition step(nullptr);
    step.ScriptedTypeName = c.route;
    step.WaypointID = c.id;
    step.TransitionDirection = 2;
    const LogCapture log;
    step.Prepare();
    // Prepare logs a bad route once, and Start logs it a second time.
    EXPECT_EQ(log.Messages().size(), c.logged ? 1u : 0u) << "Prepare looks the route up";
    EXPECT_EQ(step.Start(mover), c.started);
    EXPECT_EQ(log.Messages().size(), c.logged ? 2u : 0u) << "and every start again";
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged, mrl::LOG_ERROR));
    }
    if (!c.started) continue;
    EXPECT_TRUE(mover.mSwitches.empty()) << "the switch waits for the update";
    EXPECT_EQ(step.Update(0.0, mover), PatrolEvent::kDone);
    ASSERT_EQ(mover.mSwitches.size(), 1u);
    // The switch names the route, gives 1 for waypoint 3 (the second in RouteB's list) and carries
    // direction 2.
    EXPECT_EQ(mover.mSwitches[0], (TestMover::Switch{"RouteB", 1, 2}));
  }
}

// ---- XML ----

vlm::xml::Element FirstElement(vlm::xml::Document& document, const std::string& text) {
  // Parses into the caller's document, which stays alive while the returned element is read.
  document.Parse(text);
  return document.FirstChildElement();
}

// Writes the step as an IncomingEvent element and returns the text, so two steps can be compared
// as strings.
std::string WrittenStep(const PatrolEvent& step) {
  vlm::xml::Document document;
  step.Serialise(document, "IncomingEvent");
  return document.ToString();
}

// Each kind is read from an element holding the three gates followed by its own members. Writing
// it back must give the same text, which fixes both the member names and their order.
TEST(PatrolStepXml, EveryKindReadsAndWritesItsMembersInFileOrder) {
  struct Case {
    const char* kind;
    const char* members;
  };
  const Case cases[] = {
      {"Wait", "<Float32 name=\"MinWaitTime\">1.5</Float32><Float32 name=\"MaxWaitTime\">4</Float32>"},
      {"Face",
       "<Float32 name=\"RotAngle\">0</Float32><Vector3f name=\"Position\"><Float32 name=\"X\">0</Float32>"
       "<Float32 name=\"Y\">0</Float32><Float32 name=\"Z\">0.5</Float32></Vector3f>"},
      {"ScaleMovement",
       "<Uint32 name=\"ScaleAttribute\">1</Uint32><Uint32 name=\"ScaleType\">0</Uint32>"
       "<Float32 name=\"ScaleVal\">0.75</Float32><String name=\"ScaleName\">Sneak</String>"},
      {"SetAnim",
       "<bool name=\"QueueAnim\">true</bool><Uint32 name=\"AnimID\">7</Uint32><Uint32 name=\"PlayCount\">2</Uint32>"
       "<Float32 name=\"TransTime\">0.25</Float32><String name=\"AnimName\">Walk</String>"},
      {"Transition",
       "<Uint32 name=\"WaypointID\">3</Uint32><Uint32 name=\"TransitionDirection\">2</Uint32>"
       "<String name=\"ScriptedTypeName\">RouteB</String>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string text = std::string("<IncomingEvent name=\"") + c.kind +
                             "\"><Uint32 name=\"Frequency\">4</Uint32><Uint32 name=\"Probability\">0.25</Uint32>"
                             "<Uint32 name=\"RunType\">1</Uint32>" +
                             c.members + "</IncomingEvent>";
    PatrolWaypoint waypoint;
    PatrolEvent* step = waypoint.CreateStep(PatrolWaypoint::kIncoming, c.kind);
    ASSERT_NE(step, nullptr);
    vlm::xml::Document source;
    step->Deserialise(FirstElement(source, text));
    EXPECT_EQ(step->Frequency, 4u);
    // Probability is read as a float even though the file tags it Uint32, and it is written back
    // under the same tag.
    EXPECT_FLOAT_EQ(step->Probability, 0.25f) << "a float under the tag Uint32";
    EXPECT_EQ(step->RunType, 1u);
    vlm::xml::Document expected;
    // The input text is parsed and printed too, so the comparison does not depend on how the text
    // was formatted.
    FirstElement(expected, text);
    EXPECT_EQ(WrittenStep(*step), expected.ToString());
  }
}

// Face ignores a position read from the file and derives it again from the waypoint (1, 0, 1) and
// its angle, here 0, giving z = 1 + 0.5.
TEST(PatrolStepXml, FacingPointFromAFileIsDerivedAgain) {
  PatrolWaypoint waypoint;
  waypoint.Position = {1.0f, 0.0f, 1.0f};
  PatrolEvent& face = *waypoint.CreateStep(PatrolWaypoint::kIncoming, "Face");
  vlm::xml::Document source;
  face.Deserialise(FirstElement(source,
                                "<IncomingEvent name=\"Face\"><Vector3f name=\"Position\"><Float32 name=\"X\">9</Float32>"
                                "</Vector3f></IncomingEvent>"));
  EXPECT_EQ(static_cast<PatrolFace&>(face).Position, (mrl::Vector3f{1.0f, 0.0f, 1.5f}));
}

// Writes a step to a file, reads it into a second step and compares the text of the two. Reading a
// file that is not there fails and logs its name as an error.
TEST(PatrolStepXml, TheFileFormKeepsEveryMember) {
  const ScratchFolder folder("PatrolStepXml");
  PatrolSetAnim written(nullptr);
  written.Frequency = 2;
  written.Probability = 0.5f;
  written.QueueAnim = true;
  written.AnimID = 12;
  written.AnimName = "Run";
  ASSERT_TRUE(written.Serialise(mrl::FileInfo("step.xml")));
  PatrolSetAnim read(nullptr);
  ASSERT_TRUE(read.Deserialise(mrl::FileInfo("step.xml")));
  EXPECT_EQ(WrittenStep(read), WrittenStep(written));
  const LogCapture log;
  EXPECT_FALSE(read.Deserialise(mrl::FileInfo("missing.xml")));
  EXPECT_TRUE(log.Contains("missing.xml", mrl::LOG_ERROR));
}

}  // namespace
}  // namespace tvk::test
