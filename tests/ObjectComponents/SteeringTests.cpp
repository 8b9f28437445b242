// The Steering component over frames with physics on: arrival and its
// script event, paths, constraints, chase, flee, the script methods and the
// component's XML and file forms.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "AI/Actuator.h"
#include "AI/HumanActuator.h"
#include "ObjectComponents/Pathfinder.h"
#include "ObjectComponents/Transform.h"
#include "SteeringFixture.h"
#include "mrl/FileInfo.h"

namespace tvk::test {
namespace {

// Initialise registers the object for the target-reached event. Each arrival then appends "reached
// <name>" to the root calls array.
constexpr const char* kReachedScript =
    "function Initialise(obj, id) { obj.getScriptExtension().regtargetreached(id); }\n"
    "function OnTargetReached(obj) { ::calls.append(\"reached \" + obj.getname()); }\n";

// Thirty frames per second.
constexpr double kFrame = 1.0 / 30.0;

class SteeringTest : public SteeringFixture {
 protected:
  void SetUp() override {
    // The script must be added before any Listening object names it, and calls must exist before
    // an arrival appends to it.
    SteeringFixture::SetUp();
    AddScript("SCT_Reached", kReachedScript);
    ASSERT_TRUE(RunScript("calls <- [];"));
  }
  void TearDown() override {
    for (const char* slot : {"calls", "_obj", "_st"}) bind::Table::Root(VM()).DeleteSlot(slot);
    SteeringFixture::TearDown();
  }

  // A walker that tells the script when it arrives.
  mrl::Object* Listening(const std::string& name, const ActuatorXml& actuator, float x = 0.0f, float z = 0.0f,
                         const std::string& more = "") {
    // ScriptExtension runs SCT_Reached, so arrivals show up in calls.
    return MakeSteered(name, actuator.Text(), x, z,
                       "<Component type=\"ScriptExtension\"><Script>SCT_Reached</Script></Component>" + more);
  }
  // Frames until the script heard an arrival; false after the limit.
  bool FramesUntilReached(int limit) {
    // Runs whole frames and stops at the first arrival. With limit 300 that is ten seconds.
    for (int frame = 0; frame < limit; ++frame) {
      Frame(kFrame);
      if (Evaluate<int>("calls.len()") > 0) return true;
    }
    return false;
  }
  // The ArriveSlowRadius of 4 makes the walker slow down within 4 of the goal.
  static ActuatorXml Arriving() {
    return {.name = "Player", .maxSpeed = 5.0f, .maxAccel = 20.0f, .posRadius = 0.5f,
            .more = "<Float32 name=\"ArriveSlowRadius\">4</Float32>"};
  }
};

TEST_F(SteeringTest, SetTargetWithoutAPathArrivesOnceAndKeepsThePosition) {
  mrl::Object* walker = Listening("Walker", Arriving());
  Expose(walker);
  // The false argument asks for no path, so the goal is set at once and its subposition equals its
  // position.
  ASSERT_TRUE(RunScript("_obj.getSteering().settarget(V(10, 0, 0), false);"));
  OC::Steering& steering = SteeringOf(walker);
  EXPECT_EQ(steering.GetState(), OC::Steering::STATE_MOVING);
  EXPECT_EQ(steering.GetGoal().mPosition, (mrl::Vector3f{10.0f, 0.0f, 0.0f}));
  EXPECT_EQ(steering.GetGoal().mSubposition, steering.GetGoal().mPosition);
  ASSERT_TRUE(FramesUntilReached(300));
  EXPECT_NEAR(PositionOf(walker).x, 10.0f, 0.5f);
  // Ten more frames after arriving must not add a second "reached".
  for (int frame = 0; frame < 10; ++frame) Frame(kFrame);
  EXPECT_EQ(TakeCalls(), "reached Walker");
  EXPECT_EQ(steering.GetState(), OC::Steering::STATE_ARRIVED);
  EXPECT_TRUE(steering.GetGoal().HasPosition());
}

TEST_F(SteeringTest, APathIsWalkedPointByPointToItsGoal) {
  mrl::Object* walker =
      Listening("Walker", Arriving(), 0.0f, 0.0f, "<Component type=\"Pathfinder\"/>");
  OC::Steering& steering = SteeringOf(walker);
  // Without a path service the request is refused at once; nothing moves.
  steering.SetTarget({6.0f, 0.0f, 4.0f}, true);
  EXPECT_EQ(steering.GetState(), OC::Steering::STATE_PATH_REQUESTED);
  EXPECT_FALSE(steering.GetGoal().HasPosition());
  OC::Pathfinder& pathfinder = *walker->GetComponents().Get<OC::Pathfinder>();
  // The path lists the goal first and the start last. Steering begins at the last point, so the
  // subposition starts at (3, 0, 0).
  pathfinder.DeliverPath({{6.0f, 0.0f, 4.0f}, {6.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}}, 1);
  EXPECT_EQ(steering.GetState(), OC::Steering::STATE_MOVING);
  EXPECT_EQ(steering.GetGoal().mPosition, (mrl::Vector3f{6.0f, 0.0f, 4.0f}));
  EXPECT_EQ(steering.GetGoal().mSubposition, (mrl::Vector3f{3.0f, 0.0f, 0.0f}));
  std::vector<mrl::Vector3f> subpositions{steering.GetGoal().mSubposition};
  // Records each change of subposition until arrival. The expected order is (3, 0, 0), then (6, 0,
  // 0), then (6, 0, 4), the list walked back to front.
  for (int frame = 0; frame < 600 && Evaluate<int>("calls.len()") == 0; ++frame) {
    Frame(kFrame);
    if (steering.GetGoal().mSubposition != subpositions.back()) subpositions.push_back(steering.GetGoal().mSubposition);
  }
  EXPECT_EQ(TakeCalls(), "reached Walker");
  ASSERT_EQ(subpositions.size(), 3u);
  EXPECT_EQ(subpositions[1], (mrl::Vector3f{6.0f, 0.0f, 0.0f}));
  EXPECT_EQ(subpositions[2], (mrl::Vector3f{6.0f, 0.0f, 4.0f}));
  EXPECT_TRUE(pathfinder.GetPath().empty()) << "arrival clears the path";
  // Within PosRadius a path is not asked for.
  steering.SetTarget(PositionOf(walker) + mrl::Vector3f{0.2f, 0.0f, 0.0f}, true);
  EXPECT_EQ(steering.GetState(), OC::Steering::STATE_MOVING);
}

TEST_F(SteeringTest, SetTargetWantingAPathWithoutAPathfinderSetsTheGoal) {
  mrl::Object* walker = MakeSteered("Walker", ActuatorXml{}.Text());
  // Without a Pathfinder, asking for a path still sets the goal directly.
  SteeringOf(walker).SetTarget({5.0f, 0.0f, 0.0f}, true);
  EXPECT_TRUE(SteeringOf(walker).GetGoal().HasPosition());
  EXPECT_EQ(SteeringOf(walker).GetState(), OC::Steering::STATE_MOVING);
}

TEST_F(SteeringTest, LookAtAndVelocityTargetsThroughTheScriptClass) {
  mrl::Object* walker = MakeSteered("Walker", ActuatorXml{}.Text(), 1.0f, 1.0f);
  Expose(walker);
  // From (1, 0, 1), looking at (3, 7, 4) gives the direction (3-1, 7-0, 4-1) = (2, 7, 3). Only the
  // orientation flag is set.
  ASSERT_TRUE(RunScript("_st <- _obj.getSteering(); _st.setlookat(V(3, 7, 4));"));
  const Goal& goal = SteeringOf(walker).GetGoal();
  EXPECT_EQ(goal.mOrientation, (mrl::Vector3f{2.0f, 7.0f, 3.0f}));
  EXPECT_EQ(goal.mFlags, static_cast<mrl::Uint32>(GOAL_ORIENTATION));
  EXPECT_EQ(SteeringOf(walker).GetState(), OC::Steering::STATE_MOVING);
  ASSERT_TRUE(RunScript("_st.clearlookat(); _st.setveltarget(V(1, 0, 0));"));
  EXPECT_EQ(goal.mFlags, static_cast<mrl::Uint32>(GOAL_VELOCITY));
  // atgoal snaps a velocity whose squared speed is within 0.01.
  BodyOf(walker).mVelocity = {0.0f, 0.0f, 0.999f};
  EXPECT_TRUE(Evaluate<bool>("_st.atgoal()"));
  EXPECT_EQ(BodyOf(walker).mVelocity, (mrl::Vector3f{1.0f, 0.0f, 0.0f}));
  // A squared speed of 0.25 against 1 is too far off.
  BodyOf(walker).mVelocity = {0.5f, 0.0f, 0.0f};
  EXPECT_FALSE(Evaluate<bool>("_st.atgoal()"));
  ASSERT_TRUE(RunScript("_st.clearveltarget();"));
  EXPECT_TRUE(Evaluate<bool>("_st.atgoal()")) << "no goal is reached";
  ASSERT_TRUE(RunScript("_st.setfleepos(V(0, 0, 0));"));
  EXPECT_TRUE(Evaluate<bool>("_st.IsFleeing()"));
  ASSERT_TRUE(RunScript("_st.clearfleepos();"));
  EXPECT_EQ(goal.mFlags, 0u);
}

TEST_F(SteeringTest, RandomDrawsOrderTheirBoundsAndStayInRange) {
  mrl::Object* walker = MakeSteered("Walker", ActuatorXml{}.Text());
  Expose(walker);
  ASSERT_TRUE(RunScript("_st <- _obj.getSteering();"));
  for (int draw = 0; draw < 50; ++draw) {
    // The bounds are given high first. The result must still lie in [2, 5], and for the integer
    // case in [-3, 7].
    const float f = Evaluate<float>("_st.RandomFloat(5, 2)", -1.0f);
    EXPECT_GE(f, 2.0f);
    EXPECT_LE(f, 5.0f);
    const int spread = Evaluate<int>("_st.RandomInt(7, -3)", 100);
    EXPECT_GE(spread, -3);
    EXPECT_LE(spread, 7);
  }
  EXPECT_EQ(Evaluate<int>("_st.RandomInt(3, 3)"), 3);
  // An empty range (b = a − 1) and the widest one neither divide by zero nor
  // leave their bounds.
  const int pair = Evaluate<int>("_st.RandomInt(4, 3)", 100);
  EXPECT_TRUE(pair == 3 || pair == 4) << pair;
  // A call spanning the whole int range has only to return. The check below cannot fail for an
  // int.
  const int wide = OC::Steering::RandomInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_GE(wide, std::numeric_limits<int>::min());
}

TEST_F(SteeringTest, OnlyTheFirstViolatedConstraintActs) {
  // Both constraints are violated. A's marker is 1 and B's is 2, so the velocity shows which one
  // acted.
  mrl::Object* walker = MakeSteered(
      "Walker",
      "<Constraint name=\"TestConstraintA\"><Boolean name=\"Violated\">true</Boolean>"
      "<Float32 name=\"Marker\">1</Float32></Constraint>"
      "<Constraint name=\"TestConstraintB\"><Boolean name=\"Violated\">true</Boolean>"
      "<Float32 name=\"Marker\">2</Float32></Constraint>" +
          ActuatorXml{}.Text());
  OC::Steering& steering = SteeringOf(walker);
  ASSERT_EQ(steering.GetConstraints().size(), 2u);
  auto& first = dynamic_cast<TestConstraint<0>&>(*steering.GetConstraints()[0].second);
  auto& second = dynamic_cast<TestConstraint<1>&>(*steering.GetConstraints()[1].second);
  steering.SetTarget({0.0f, 0.0f, -10.0f}, false);
  Frame(0.1);
  // A is asked and acts, so B is never asked.
  EXPECT_EQ(first.mAsked, 1);
  EXPECT_EQ(second.mAsked, 0);
  EXPECT_NEAR(BodyOf(walker).mVelocity.x, 1.0f, 1e-5f) << "the first one's velocity goal";
  // The constraint's velocity goal drives the body, but the component's own position goal is left
  // as it was.
  EXPECT_EQ(steering.GetGoal().mFlags, static_cast<mrl::Uint32>(GOAL_POSITION)) << "the own goal is kept";
  first.mViolated = false;
  // A is no longer violated, so B is asked and acts. Counts are now A 2, B 1.
  Frame(0.1);
  EXPECT_EQ(second.mAsked, 1);
  steering.EnableConstraints(false);
  Frame(0.1);
  // With constraints off neither is asked, so the total stays 3.
  EXPECT_EQ(first.mAsked + second.mAsked, 3);
}

TEST_F(SteeringTest, AChaseRetargetsEveryTwentiethOfASecondPlusAFrame) {
  // A MaxSpeed of 0 keeps the chaser still, so only retargeting changes the goal.
  mrl::Object* chaser = MakeSteered("Chaser", ActuatorXml{.maxSpeed = 0.0f}.Text());
  mrl::Object* prey = MakeSteered("Prey", ActuatorXml{}.Text(), 8.0f);
  OC::Steering& steering = SteeringOf(chaser);
  steering.SetChaseTarget("Prey");
  EXPECT_EQ(steering.GetGoal().mPosition, (mrl::Vector3f{8.0f, 0.0f, 0.0f}));
  // The first retarget happens at once, and the 0.05 s timer starts.
  EXPECT_FLOAT_EQ(steering.GetChaseTimer(), 0.05f);
  std::vector<int> retargets;
  // The prey moves each frame. With 0.02 s frames, the timer runs out during frame 3 and the goal
  // moves on the next frame, so retargets fall on frames 4 and 8.
  for (int frame = 1; frame <= 8; ++frame) {
    PositionOf(prey).x = 8.0f + static_cast<float>(frame);
    const float before = steering.GetGoal().mPosition.x;
    Frame(0.02);
    if (steering.GetGoal().mPosition.x != before) retargets.push_back(frame);
  }
  EXPECT_EQ(retargets, (std::vector<int>{4, 8}));
  // The same name again changes nothing.
  steering.SetChaseTarget("Prey");
  EXPECT_EQ(steering.GetChaseName(), "Prey");
  // A chase target that goes ends the chase and clears the target.
  mrl::ObjectManager::Instance().Destroy(prey);
  Frame(0.02);
  EXPECT_EQ(steering.GetChaseName(), "");
  EXPECT_FALSE(steering.GetGoal().HasPosition());
  EXPECT_EQ(steering.GetState(), OC::Steering::STATE_IDLE);
}

TEST_F(SteeringTest, AChaseThatFindsNoPathStandsStillAndWaits) {
  mrl::Object* chaser = MakeSteered("Chaser", ActuatorXml{}.Text(), 0.0f, 0.0f, "<Component type=\"Pathfinder\"/>");
  MakeSteered("Prey", ActuatorXml{}.Text(), 8.0f);
  OC::Steering& steering = SteeringOf(chaser);
  // The position is moved before the chase, so the goal can be seen to become the chaser's own
  // position.
  PositionOf(chaser) = {1.0f, 0.0f, 2.0f};
  // Without a path service every request is refused at once (OnNoPath).
  steering.SetChaseTarget("Prey");
  EXPECT_FLOAT_EQ(steering.GetChaseTimer(), 0.05f);
  EXPECT_EQ(steering.GetGoal().mPosition, (mrl::Vector3f{1.0f, 0.0f, 2.0f}));
  EXPECT_TRUE(steering.GetGoal().HasPosition());
  // Without a chase, no path changes nothing.
  steering.ClearChaseTarget();
  // Clears the goal by hand, so any change made by the event below would show.
  steering.GetGoal().mFlags = 0;
  chaser->GetComponents().Get<OC::Pathfinder>()->OnNoPath.Fire();
  EXPECT_EQ(steering.GetGoal().mFlags, 0u);
}

TEST_F(SteeringTest, FleeingRunsFromTheTargetUntilItGoes) {
  // The Runner uses the Human actuator.
  mrl::Object* runner = MakeSteered("Runner", ActuatorXml{.name = "Human"}.Text());
  mrl::Object* hunter = MakeSteered("Hunter", ActuatorXml{}.Text(), 3.0f);
  OC::Steering& steering = SteeringOf(runner);
  steering.SetFleeTarget("Hunter");
  EXPECT_TRUE(steering.IsFleeing());
  // The flee goal's subposition holds the hunter's position, (3, 0, 0).
  EXPECT_EQ(steering.GetGoal().mSubposition, (mrl::Vector3f{3.0f, 0.0f, 0.0f}));
  Frame(0.1);
  // The hunter is on +x, so fleeing gives a negative x velocity.
  EXPECT_LT(BodyOf(runner).mVelocity.x, 0.0f);
  mrl::ObjectManager::Instance().Destroy(hunter);
  Frame(0.1);
  EXPECT_FALSE(steering.IsFleeing());
  EXPECT_EQ(steering.GetFleeName(), "");
}

TEST_F(SteeringTest, MissingPartsAreLoggedOnceAndNeverTouched) {
  LogCapture log;
  // Without Physics or an actuator, the component cannot steer.
  mrl::Object* bare = Make("Bare", "<Component type=\"Transform\"/><Component type=\"Steering\"/>");
  OC::Steering& inert = SteeringOf(bare);
  EXPECT_FALSE(inert.CanSteer());
  inert.SetTarget({3.0f, 0.0f, 0.0f}, false);
  Frame(0.1);
  Frame(0.1);
  // Two frames still give a single log line for Bare.
  EXPECT_EQ(log.Matching("Object Bare: its Steering component needs a Physics component and an actuator").size(), 1u);
  mrl::Object* walker = MakeSteered("Walker", ActuatorXml{}.Text(), 0.0f, 0.0f, "<Component type=\"Pathfinder\"/>");
  OC::Steering& steering = SteeringOf(walker);
  steering.SetTarget({5.0f, 0.0f, 0.0f}, false);
  Expose(walker);
  // Components removed through the script must clear the Steering component's pointers to them.
  ASSERT_TRUE(RunScript("_obj.removecmp(\"Physics\"); _obj.removecmp(\"Pathfinder\");"));
  EXPECT_EQ(steering.GetPhysics(), nullptr);
  EXPECT_EQ(steering.GetPathfinder(), nullptr);
  Frame(0.1);
  Frame(0.1);
  // The match includes the object's name, so Bare's earlier line is not counted here. Walker's
  // warning also appears once over two frames.
  EXPECT_EQ(log.Matching("Object Walker: its Steering component needs a Physics component").size(), 1u);
  steering.ClearGoal();
  EXPECT_EQ(steering.GetState(), OC::Steering::STATE_IDLE);
}

// ---- XML ----

constexpr const char* kDescription =
    "<Constraint name=\"TestConstraintB\"><Float32 name=\"Marker\">2</Float32></Constraint>"
    "<Constraint name=\"NoSuchConstraint\"/>"
    "<Constraint name=\"TestConstraintA\"><Float32 name=\"Marker\">1</Float32></Constraint>"
    "<Actuator name=\"Human\"><Float32 name=\"MaxSpeed\">4</Float32><Float32 name=\"MaxAccel\">lots</Float32>"
    "<Float32 name=\"MinArcHalfAngle\">0.25</Float32><Scale name=\"Sneak\">0.3</Scale></Actuator>";

TEST_F(SteeringTest, ADescriptionRoundTripsAndBadPartsAreSkipped) {
  mrl::Object* walker = MakeSteered("Walker", kDescription);
  OC::Steering& steering = SteeringOf(walker);
  // The constraints keep the order of the XML: B, then A, with the unknown name skipped.
  ASSERT_EQ(steering.GetConstraints().size(), 2u) << "the unknown name adds nothing";
  EXPECT_EQ(steering.GetConstraints()[0].first, "TestConstraintB");
  const auto* human = dynamic_cast<const HumanActuator*>(steering.GetActuator());
  ASSERT_NE(human, nullptr);
  EXPECT_FLOAT_EQ(human->mMaxSpeed, 4.0f);
  // "lots" is not a number, so MaxAccel stays 0 and reading goes on with the next member.
  EXPECT_FLOAT_EQ(human->mMaxAccel, 0.0f) << "a bad number leaves the value";
  EXPECT_FLOAT_EQ(human->mMinArcHalfAngle, 0.25f);

  const std::string text = Written(*walker);
  // The written form keeps the constraints in their order, with the actuator after them.
  const size_t b = text.find("TestConstraintB"), a = text.find("TestConstraintA"), actuator = text.find("\"Human\"");
  EXPECT_TRUE(b < a && a < actuator && actuator != std::string::npos) << text;
  const size_t sneak = text.find("\"Sneak\">0.3</Scale>");
  // The Human actuator writes DefaultSpeed and DefaultAccel before its Sneak scale.
  EXPECT_TRUE(text.find("\"DefaultSpeed\"") < text.find("\"DefaultAccel\"") && text.find("\"DefaultAccel\"") < sneak &&
              sneak != std::string::npos)
      << text;

  // The file form: a "Component" document, read into a fresh component.
  const std::string path = (mScratch->Path() / "steering.xml").string();
  steering.Serialise(mrl::FileInfo(path));
  std::ifstream file(path);
  const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The file holds a document whose root is a Component element.
  EXPECT_EQ(saved.rfind("<Component>", 0), 0u) << saved;
  mrl::Object* copy = MakeSteered("Copy", "");
  SteeringOf(copy).Deserialise(mrl::FileInfo(path));
  // Reading the file into an empty component must reproduce the same text from the first
  // constraint onward.
  EXPECT_EQ(Written(*copy).substr(Written(*copy).find("<Constraint")), text.substr(text.find("<Constraint")));
}

TEST_F(SteeringTest, AnActuatorElementOfAnUnknownNameLeavesTheComponentInert) {
  // Robot is not an actuator name, so no actuator is made.
  mrl::Object* walker = MakeSteered("Walker", "<Actuator name=\"Robot\"/>");
  EXPECT_EQ(SteeringOf(walker).GetActuator(), nullptr);
  SteeringOf(walker).SetTarget({4.0f, 0.0f, 0.0f}, false);
  Frame(0.1);
  // The target is set, but with no actuator the body never gains velocity.
  EXPECT_EQ(BodyOf(walker).mVelocity, mrl::Vector3f());
}

}  // namespace
}  // namespace tvk::test
