// Steering goals, the actuator base (primitives, tests, scale table, XML)
// and the three actuators, each frame's output read without running frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../Math/MathTestSupport.h"
#include "../ObjectComponents/SteeringFixture.h"
#include "AI/DefaultActuator.h"
#include "AI/Goal.h"
#include "AI/HumanActuator.h"
#include "AI/PlayerActuator.h"
#include "AI/Sensor.h"
#include "Math/GameMath.h"
#include "ObjectComponents/Transform.h"

namespace tvk::test {
namespace {

constexpr float kPi = 3.1415927f;

// An orientation whose forward vector makes the angle with the x axis on
// the ground (atan2(f.z, f.x) = angle).
Quaternion FacingAngle(float angle) {
  return Quaternion::CreateFromAngleAxis(kPi / 2.0f - angle, {0.0f, 1.0f, 0.0f});
}

// Merge copies the subposition but not the destination, even though the source's position bit is
// set. It copies the orientation vector only with its bit, which this source lacks. It adds the
// source's flags without clearing any, so merging an empty goal afterwards leaves them as they
// were.
TEST(SteeringGoal, MergeCopiesWhatTheSourceHoldsAndNeverClearsABit) {
  Goal source;
  source.mFlags = GOAL_POSITION | GOAL_FLEE;
  source.mPosition = {9.0f, 9.0f, 9.0f};
  source.mSubposition = {1.0f, 2.0f, 3.0f};
  source.mOrientation = {5.0f, 0.0f, 5.0f};
  Goal target;
  target.Merge(source);
  // 9 is the value of GOAL_POSITION | GOAL_FLEE, exactly the source's bits, since the target
  // started with none.
  EXPECT_EQ(target.mFlags, 9u);
  EXPECT_EQ(target.mSubposition, (mrl::Vector3f{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(target.mPosition, mrl::Vector3f()) << "the destination is not copied";
  EXPECT_EQ(target.mOrientation, mrl::Vector3f()) << "no orientation bit, no orientation";
  Goal empty;
  target.Merge(empty);
  EXPECT_EQ(target.mFlags, 9u);
}

class SteeringActuatorTest : public SteeringFixture {
 protected:
  // Each call names its object from the running counter (Walker0, Walker1, …), so several objects
  // in one test get distinct names. Any constraint XML is placed ahead of the actuator's XML in
  // the same text.
  mrl::Object* Steered(const ActuatorXml& actuator, const std::string& constraints = "") {
    return MakeSteered("Walker" + std::to_string(mMade++), constraints + actuator.Text());
  }
  // SetPosition also copies the position into the subposition (the script test below shows the two
  // equal), so the subposition is assigned afterwards to override it. Equal arguments mean the
  // final target; different ones mean a waypoint on the way.
  static Goal PositionGoal(const mrl::Vector3f& position, const mrl::Vector3f& subposition) {
    Goal goal;
    goal.SetPosition(position);
    goal.mSubposition = subposition;
    return goal;
  }
  int mMade = 0;
};

TEST_F(SteeringActuatorTest, GoalScriptClassSetsAndReadsTheGoal) {
  mrl::Object* walker = Steered({});
  // Setting the orientation first means the script's setposition adds to existing bits, giving the
  // combined 3 checked below.
  SteeringOf(walker).GetGoal().SetOrientation({0.0f, 0.0f, 1.0f});
  Expose(walker);
  // The script's goal() hands out the same Goal the component holds, so setposition here is seen
  // through the C++ reference taken next.
  ASSERT_TRUE(RunScript("_goal <- _obj.getSteering().goal(); _goal.setposition(V(1, 2, 3));"));
  const Goal& goal = SteeringOf(walker).GetGoal();
  EXPECT_EQ(goal.mFlags, 3u);
  EXPECT_EQ(goal.mPosition, (mrl::Vector3f{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(goal.mSubposition, goal.mPosition);
  EXPECT_TRUE(Evaluate<bool>("_goal.HasPosition()"));
  EXPECT_FLOAT_EQ(Evaluate<float>("_goal.getsubpos().Z"), 3.0f);
  ASSERT_TRUE(RunScript("_goal.clearposition(); _goal.clearorientation();"));
  EXPECT_EQ(goal.mFlags, 0u);
  EXPECT_FLOAT_EQ(Evaluate<float>("_goal.getpos().Y"), 2.0f) << "clearing keeps the vectors";
  RunScript("_goal <- null;");
}

// AtPos measures distance on the ground only: a y difference of 10 is ignored, and a ground
// distance of 0.5 is inside a radius of 1. A distance equal to the radius counts as outside.
TEST_F(SteeringActuatorTest, PositionAndOrientationTestsIgnoreHeight) {
  Actuator& actuator = ActuatorOf(Steered({.posRadius = 1.0f}));
  EXPECT_TRUE(actuator.AtPos({0.0f, 5.0f, 0.0f}, {0.5f, -5.0f, 0.0f}));
  EXPECT_FALSE(actuator.AtPos({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f})) << "the radius itself is not inside";
  mrl::Object* facing = Steered({});
  ActuatorOf(facing).mRotRadius = 0.1f;
  OC::Transform& transform = *facing->GetComponents().Get<OC::Transform>();
  transform.mOrientation = FacingAngle(0.0f);
  // Facing +x, the target (1, 7, 0.05) lies about 0.05 rad off on the ground, under RotRadius 0.1,
  // and its y of 7 plays no part. The +z target is π/2 off.
  EXPECT_TRUE(ActuatorOf(facing).AtOrientation({1.0f, 7.0f, 0.05f}, transform));
  EXPECT_FALSE(ActuatorOf(facing).AtOrientation({0.0f, 0.0f, 1.0f}, transform));
}

// The body moves at speed 1 along +x and the target is 1.004 along +z, so only the speeds are
// near. AtVel accepts it and writes the target into the body. A target of speed 2 is refused, and
// the velocity stays as snapped.
TEST_F(SteeringActuatorTest, AtVelSnapsANearVelocityOnly) {
  mrl::Object* walker = Steered({});
  Body& body = BodyOf(walker);
  body.mVelocity = {1.0f, 0.0f, 0.0f};
  EXPECT_TRUE(ActuatorOf(walker).AtVel({0.0f, 0.0f, 1.004f}, PhysicsOf(walker)));
  EXPECT_EQ(body.mVelocity, (mrl::Vector3f{0.0f, 0.0f, 1.004f}));
  EXPECT_FALSE(ActuatorOf(walker).AtVel({2.0f, 0.0f, 0.0f}, PhysicsOf(walker)));
  EXPECT_EQ(body.mVelocity, (mrl::Vector3f{0.0f, 0.0f, 1.004f}));
}

// The file adds Sprint at 2.5, above the 0 to 1 range that ModifyScale and setspeedscaleflt clamp
// to (1.7 becomes 1, −2 and −3 become 0). "fast" is not a number, so no Bad entry is made. That
// leaves three scales: the two defaults every actuator starts with, plus Sprint.
TEST_F(SteeringActuatorTest, ScalesClampWhatScriptsSetButNotWhatFilesHold) {
  mrl::Object* walker = Steered({.more = "<Scale name=\"Sprint\">2.5</Scale><Scale name=\"Bad\">fast</Scale>"});
  Expose(walker);
  ASSERT_TRUE(RunScript("_act <- _obj.getSteering().actuator();"));
  Actuator& actuator = ActuatorOf(walker);
  EXPECT_FLOAT_EQ(Evaluate<float>("_act.getscale(\"Sprint\")"), 2.5f);
  ASSERT_TRUE(RunScript("_act.setspeedscalestr(\"Sprint\");"));
  EXPECT_FLOAT_EQ(actuator.mSpeedScale, 2.5f);
  ASSERT_TRUE(RunScript("_act.ModifyScale(\"DefaultSpeed\", 1.7); _act.ModifyScale(\"DefaultAccel\", -2);"));
  EXPECT_FLOAT_EQ(actuator.GetScale("DefaultSpeed"), 1.0f);
  EXPECT_FLOAT_EQ(actuator.GetScale("DefaultAccel"), 0.0f);
  ASSERT_TRUE(RunScript("_act.SetAccelScaleStr(\"DefaultAccel\");"));
  EXPECT_FLOAT_EQ(actuator.mAccelScale, 0.0f);
  // Unknown names change nothing, give 0 and are logged; a bad number adds
  // no entry.
  LogCapture log;
  // The −1 fallback is not returned: getscale succeeds and yields 0 for a name with no entry.
  EXPECT_FLOAT_EQ(Evaluate<float>("_act.getscale(\"Bad\")", -1.0f), 0.0f);
  ASSERT_TRUE(RunScript("_act.setspeedscalestr(\"Nope\"); _act.ModifyScale(\"Nope\", 0.5);"));
  EXPECT_FLOAT_EQ(actuator.mSpeedScale, 2.5f);
  EXPECT_EQ(actuator.GetScales().size(), 3u);
  // Two calls name Nope (setspeedscalestr and ModifyScale), so two log lines; the Bad lookup logs
  // under another name.
  EXPECT_EQ(log.Matching("no scale named \"Nope\"").size(), 2u);
  ASSERT_TRUE(RunScript("_act.setspeedscaleflt(-3);"));
  EXPECT_FLOAT_EQ(actuator.mSpeedScale, 0.0f);
  // GetMaxSpeed still reports 5 with the speed scale at 0, so the scale is not folded into that
  // value.
  EXPECT_FLOAT_EQ(Evaluate<float>("_act.GetMaxSpeed()"), 5.0f);
  RunScript("_act <- null;");
}

// SetSpeedScale clamps −3 to 0. Once Seek gives an acceleration, ApplyOutput leaves no velocity at
// all, including the upward 1.
TEST_F(SteeringActuatorTest, SpeedScaleZeroStopsTheBodyOnEveryAcceleratingFrame) {
  mrl::Object* walker = Steered({});
  Actuator& actuator = ActuatorOf(walker);
  actuator.SetSpeedScale(-3.0f);
  BodyOf(walker).mVelocity = {3.0f, 1.0f, 0.0f};
  actuator.GetOutput().Reset();
  actuator.Seek({10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  actuator.ApplyOutput(PhysicsOf(walker), *walker->GetComponents().Get<OC::Transform>(), 0.1f);
  EXPECT_EQ(BodyOf(walker).mVelocity, mrl::Vector3f());
}

// After Reset the acceleration is zero, and ApplyOutput then leaves the body alone. The output's
// own velocity of 4s is not applied, and even the vertical 2 survives, unlike in the accelerating
// case below.
TEST_F(SteeringActuatorTest, ZeroAccelerationLeavesTheVelocity) {
  mrl::Object* walker = Steered({});
  BodyOf(walker).mVelocity = {0.0f, 2.0f, 1.0f};
  SteeringOutput& output = ActuatorOf(walker).GetOutput();
  output.Reset();
  output.mVelocity = {4.0f, 4.0f, 4.0f};
  ActuatorOf(walker).ApplyOutput(PhysicsOf(walker), *walker->GetComponents().Get<OC::Transform>(), 0.1f);
  EXPECT_EQ(BodyOf(walker).mVelocity, (mrl::Vector3f{0.0f, 2.0f, 1.0f}));
}

// The 100 is cut to MaxAccel 10 in the output itself. Over 0.05 s that adds 0.5 to x (1 → 1.5),
// and the vertical 5 is dropped. The second call reuses the clamped 10 without a Reset: 1.5 + 10 ×
// 0.1 = 2.5, then cut to MaxSpeed 2.
TEST_F(SteeringActuatorTest, ApplyOutputLimitsAccelerationThenSpeedAndDropsVerticalSpeed) {
  mrl::Object* walker = Steered({.maxSpeed = 2.0f, .maxAccel = 10.0f});
  BodyOf(walker).mVelocity = {1.0f, 5.0f, 0.0f};
  SteeringOutput& output = ActuatorOf(walker).GetOutput();
  output.Reset();
  output.mAcceleration = {100.0f, 0.0f, 0.0f};
  ActuatorOf(walker).ApplyOutput(PhysicsOf(walker), *walker->GetComponents().Get<OC::Transform>(), 0.05f);
  EXPECT_FLOAT_EQ(output.mAcceleration.x, 10.0f);
  EXPECT_EQ(BodyOf(walker).mVelocity, (mrl::Vector3f{1.5f, 0.0f, 0.0f}));
  ActuatorOf(walker).ApplyOutput(PhysicsOf(walker), *walker->GetComponents().Get<OC::Transform>(), 0.1f);
  EXPECT_EQ(BodyOf(walker).mVelocity, (mrl::Vector3f{2.0f, 0.0f, 0.0f})) << "cut to MaxSpeed";
}

// Arrive takes the target, the current position and the current velocity in that order. Inside the
// slow radius the wanted speed is MaxSpeed × distance / slow radius, and the acceleration is
// (wanted − current) / 0.1.
TEST_F(SteeringActuatorTest, ArriveSlowsInsideItsRadiusAndStopsInsidePosRadius) {
  Actuator& actuator = ActuatorOf(Steered({.maxSpeed = 6.0f, .posRadius = 2.0f}));
  actuator.mArriveSlowRadius = 4.0f;
  actuator.GetOutput().Reset();
  // dist 2 = PosRadius: still steered, at 6 × 2 / 4 = 3.
  actuator.Arrive({2.0f, 9.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(actuator.GetOutput().mAcceleration.x, (3.0f - 1.0f) / 0.1f, 1e-4f);
  actuator.GetOutput().Reset();
  // A ground distance of 1.5 is under PosRadius 2, so no acceleration is set.
  actuator.Arrive({1.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(actuator.GetOutput().mAcceleration, mrl::Vector3f());
  // This call has no Reset before it. Distance 10 is beyond the slow radius of 4, so the wanted
  // speed is the full 6 from rest: 6 / 0.1 = 60.
  actuator.Arrive({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  EXPECT_NEAR(actuator.GetOutput().mAcceleration.z, 60.0f, 1e-4f) << "full speed outside the slow radius";
}

// AngleTo wraps the turn into the shorter direction. The expected orientation is the current one
// integrated with that wrapped angle as the y rate, over MaxRotSpeed × time = 2 × 0.1 = 0.2.
TEST_F(SteeringActuatorTest, AlignTurnsTheShorterWayAndStopsInsideRotRadius) {
  mrl::Object* walker = Steered({});
  Actuator& actuator = ActuatorOf(walker);
  OC::Transform& transform = *walker->GetComponents().Get<OC::Transform>();
  actuator.mMaxRotSpeed = 2.0f;
  actuator.mRotRadius = 0.1f;
  // Forward at 1.75 rad, target at −1.75: a = 3.5, turned as 3.5 − 2π.
  transform.mOrientation = FacingAngle(1.75f);
  actuator.GetOutput().Reset();
  actuator.Align(transform, {std::cos(-1.75f), 0.0f, std::sin(-1.75f)}, 0.1f);
  ASSERT_TRUE(actuator.GetOutput().mHasOrientation);
  Quaternion expected = transform.mOrientation;
  gamemath::IntegrateOrientation(expected, {0.0f, Actuator::AngleTo(transform.GetForwardVector(),
                                                                      {std::cos(-1.75f), 0.0f, std::sin(-1.75f)}),
                                            0.0f},
                                 2.0f * 0.1f);
  EXPECT_TRUE(Near(actuator.GetOutput().mOrientation, expected));
  EXPECT_NEAR(Actuator::AngleTo(transform.GetForwardVector(), {std::cos(-1.75f), 0.0f, std::sin(-1.75f)}),
              3.5f - 2.0f * kPi, 1e-4f);
  // Within RotRadius: no orientation.
  transform.mOrientation = FacingAngle(0.05f);
  actuator.GetOutput().Reset();
  actuator.Align(transform, {1.0f, 0.0f, 0.0f}, 0.1f);
  EXPECT_FALSE(actuator.GetOutput().mHasOrientation);
}

// PosRadius, RotRadius and both slow radii left at 0 (their defaults): a
// goal reached exactly, or a facing met exactly, is 0 over 0 from the goal.
// What the primitives give, and what reaches the body and the Transform,
// stays finite, for the primitives alone and through each actuator.
TEST_F(SteeringActuatorTest, ZeroRadiiAtTheGoalExactlyGiveNoNaN) {
  // The same check runs once per actuator kind. The walker stands exactly on the goal while moving
  // at 0.5 along x, with every radius at 0. Arrive must give (0 − 0.5) / 0.1 = −5 rather than
  // divide a zero distance by a zero radius.
  for (const char* name : {"Default", "Human", "Player"}) {
    SCOPED_TRACE(name);
    mrl::Object* walker = Steered({.name = name, .posRadius = 0.0f, .more = "<Float32 name=\"MaxRotSpeed\">3</Float32>"});
    Actuator& actuator = ActuatorOf(walker);
    OC::Transform& transform = *walker->GetComponents().Get<OC::Transform>();
    transform.mPosition = {2.0f, 0.0f, 3.0f};
    transform.mOrientation = FacingAngle(0.5f);
    BodyOf(walker).mVelocity = {0.5f, 0.0f, 0.0f};

    actuator.GetOutput().Reset();
    actuator.Arrive(transform.mPosition, transform.mPosition, BodyOf(walker).mVelocity);
    actuator.Align(transform, transform.GetForwardVector(), 0.1f);
    EXPECT_TRUE(gamemath::IsFinite(actuator.GetOutput().mAcceleration));
    EXPECT_NEAR(actuator.GetOutput().mAcceleration.x, -0.5f / 0.1f, 1e-4f) << "at the goal: brakes to a stop";
    EXPECT_TRUE(gamemath::IsFinite(actuator.GetOutput().mOrientation));

    Goal goal = PositionGoal(transform.mPosition, transform.mPosition);
    goal.SetOrientation(transform.GetForwardVector());
    // Actuate goes through each kind's own choice of primitives, and ApplyOutput then writes to
    // the body and Transform. Both results are checked for being finite.
    actuator.Actuate(SteeringOf(walker), goal);
    actuator.ApplyOutput(PhysicsOf(walker), transform, 0.1f);
    EXPECT_TRUE(gamemath::IsFinite(BodyOf(walker).mVelocity));
    EXPECT_TRUE(gamemath::IsFinite(transform.mOrientation));
  }
}

// Whatever an actuator computes, a value that is not finite never reaches
// the body or the Transform; the object is named once, not every frame.
TEST_F(SteeringActuatorTest, AnOutputThatIsNotFiniteIsDroppedAndLoggedOnce) {
  // Four crafted outputs: a NaN acceleration; a finite acceleration with an infinite output
  // velocity; a NaN orientation with no acceleration; and a finite acceleration with an infinite
  // orientation. In the second and fourth the finite acceleration of 1 is not applied either, so
  // one bad part drops the whole frame.
  LogCapture log;
  mrl::Object* walker = Steered({});
  Actuator& actuator = ActuatorOf(walker);
  OC::Transform& transform = *walker->GetComponents().Get<OC::Transform>();
  const Quaternion facing = FacingAngle(0.5f);
  transform.mOrientation = facing;
  BodyOf(walker).mVelocity = {1.0f, 0.0f, 0.0f};
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    mrl::Vector3f acceleration;
    mrl::Vector3f velocity;
    Quaternion orientation;
  };
  for (const Case& c : {Case{{nan, 0.0f, 0.0f}, {}, facing}, Case{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, inf}, facing},
                        Case{{}, {}, {nan, 0.0f, 0.0f, 0.0f}}, Case{{1.0f, 0.0f, 0.0f}, {}, {1.0f, inf, 0.0f, 0.0f}}}) {
    SteeringOutput& output = actuator.GetOutput();
    output.Reset();
    output.mAcceleration = c.acceleration;
    output.mVelocity = c.velocity;
    output.mOrientation = c.orientation;
    output.mHasOrientation = true;
    actuator.ApplyOutput(PhysicsOf(walker), transform, 0.1f);
    EXPECT_EQ(BodyOf(walker).mVelocity, (mrl::Vector3f{1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(transform.mOrientation, facing));
  }
  // AtVel refuses a NaN target and leaves the velocity alone. It is the fifth non-finite value,
  // yet the log holds only one line.
  EXPECT_EQ(actuator.AtVel({nan, 0.0f, 0.0f}, PhysicsOf(walker)), false);
  EXPECT_EQ(BodyOf(walker).mVelocity, (mrl::Vector3f{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(log.Matching("computed a motion that is not a finite number").size(), 1u);
}

// ---- the three actuators ----

TEST_F(SteeringActuatorTest, DefaultMatchesVelocityBeforeSeeking) {
  // With both a velocity and a position bit, only the velocity is matched: 1 / 0.1 = 10 along x
  // and nothing along z.
  mrl::Object* walker = Steered({});
  Goal goal;
  goal.SetVelocity({1.0f, 0.0f, 0.0f});
  goal.SetPosition({0.0f, 0.0f, 8.0f});
  // output refers to the actuator's own result, so after the second Actuate it shows the new
  // values without being fetched again.
  const SteeringOutput& output = ActuatorOf(walker).Actuate(SteeringOf(walker), goal);
  EXPECT_NEAR(output.mAcceleration.x, 10.0f, 1e-5f);
  EXPECT_EQ(output.mAcceleration.z, 0.0f);
  EXPECT_FALSE(output.mHasOrientation);
  goal.mFlags = GOAL_POSITION;
  ActuatorOf(walker).Actuate(SteeringOf(walker), goal);
  // With only the position bit, Seek drives straight at the target with the full acceleration of
  // 20.
  EXPECT_EQ(output.mAcceleration, (mrl::Vector3f{0.0f, 0.0f, 20.0f})) << "seeks at full acceleration";
}

// The walker has MaxSpeed 10 and an arc half angle going from 1 rad at rest to 0.3 at speed.
// Targets outside the arc are turned towards before it moves.
class HumanActuatorTest : public SteeringActuatorTest {
 protected:
  void SetUp() override {
    SteeringActuatorTest::SetUp();
    mWalker = Steered({.name = "Human",
                       .maxSpeed = 10.0f,
                       .more = "<Float32 name=\"MaxRotSpeed\">3</Float32>"
                               "<Float32 name=\"MaxArcHalfAngle\">1</Float32>"
                               "<Float32 name=\"MinArcHalfAngle\">0.3</Float32>"});
    // Facing +z.
    mWalker->GetComponents().Get<OC::Transform>()->mOrientation = FacingAngle(kPi / 2.0f);
    // Turning takes the game's frame time.
    Frame(0.1);
  }
  // A reference dynamic_cast throws std::bad_cast if the object was not built with a
  // HumanActuator.
  HumanActuator& Human() { return dynamic_cast<HumanActuator&>(ActuatorOf(mWalker)); }
  const SteeringOutput& Actuate(const Goal& goal) { return Human().Actuate(SteeringOf(mWalker), goal); }
  mrl::Object* mWalker = nullptr;
};

// Facing +z, the +x target is π/2 off, outside the 1 rad arc. So it brakes its 0.1 along z (−0.1 /
// 0.1 = −1), gives no x acceleration and turns instead.
TEST_F(HumanActuatorTest, BrakesAndTurnsTowardsATargetOutsideTheArc) {
  EXPECT_FLOAT_EQ(Human().mMaxArcHalfAngle, 1.0f);
  BodyOf(mWalker).mVelocity = {0.0f, 0.0f, 0.1f};
  const SteeringOutput& output = Actuate(PositionGoal({5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}));
  EXPECT_NEAR(output.mAcceleration.z, -1.0f, 1e-5f) << "brakes";
  EXPECT_EQ(output.mAcceleration.x, 0.0f) << "does not set off";
  ASSERT_TRUE(output.mHasOrientation);
  // Turned towards +x: the forward vector gains x.
  EXPECT_GT(OC::Transform::GetAxes(output.mOrientation).z.x, 0.0f);
  // Inside the arc (45 degrees at a stand): it sets off.
  BodyOf(mWalker).mVelocity = {};
  const SteeringOutput& off = Actuate(PositionGoal({5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}));
  EXPECT_GT(off.mAcceleration.x, 0.0f);
  EXPECT_GT(off.mAcceleration.z, 0.0f);
}

// Arguments 100 and 400 both give the minimum 0.3, and 0 gives the maximum 1. A MaxSpeed of 0 also
// gives 0.3.
TEST_F(HumanActuatorTest, TheArcNarrowsToItsMinimumAtFullSpeed) {
  EXPECT_FLOAT_EQ(Human().ArcHalfAngle(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(Human().ArcHalfAngle(100.0f), 0.3f);
  EXPECT_FLOAT_EQ(Human().ArcHalfAngle(400.0f), 0.3f) << "faster than MaxSpeed";
  Human().mMaxSpeed = 0.0f;
  EXPECT_FLOAT_EQ(Human().ArcHalfAngle(0.0f), 0.3f) << "no top speed: the narrowest arc";
  Human().mMaxSpeed = 10.0f;
  // At full speed a target 0.5 rad off the course is outside.
  BodyOf(mWalker).mVelocity = {0.0f, 0.0f, 10.0f};
  // At 10 along z with a limit of 0.3, a target 0.5 rad off is outside, so it brakes the whole 10:
  // −10 / 0.1 = −100.
  const SteeringOutput& output = Actuate(PositionGoal({std::sin(0.5f) * 9, 0.0f, std::cos(0.5f) * 9}, {std::sin(0.5f) * 9, 0.0f, std::cos(0.5f) * 9}));
  EXPECT_NEAR(output.mAcceleration.z, -100.0f, 1e-3f);
}

// Fleeing ignores the arc: it accelerates at the full 20 directly away from the target at +x, and
// turns to face −x, the way it moves.
TEST_F(HumanActuatorTest, FleesStraightAwayWithoutTheArcAndFacesItsMotion) {
  BodyOf(mWalker).mVelocity = {-1.0f, 0.0f, 0.0f};
  Goal goal = PositionGoal({1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  goal.mFlags |= GOAL_FLEE;
  const SteeringOutput& output = Actuate(goal);
  EXPECT_EQ(output.mAcceleration, (mrl::Vector3f{-20.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(output.mHasOrientation);
  EXPECT_LT(OC::Transform::GetAxes(output.mOrientation).z.x, 0.0f) << "turns towards −x, its motion";
}

// A zero velocity goal brakes 2 / 0.1 = 20 along −x and sets no orientation.
TEST_F(HumanActuatorTest, AZeroVelocityGoalBrakesAndKeepsTheFacing) {
  BodyOf(mWalker).mVelocity = {2.0f, 0.0f, 0.0f};
  Goal goal;
  goal.SetVelocity({});
  const SteeringOutput& output = Actuate(goal);
  EXPECT_NEAR(output.mAcceleration.x, -20.0f, 1e-4f);
  EXPECT_FALSE(output.mHasOrientation);
}

// When the subposition (4) differs from the position (10), the Player seeks the waypoint at the
// full 20. When they match, it arrives: distance 10 inside slow radius 20 gives 6 × 10 / 20 = 3,
// and 3 / 0.1 = 30.
TEST_F(SteeringActuatorTest, PlayerSeeksWaypointsArrivesAtTheEndAndTurnsOnlyWhenMoving) {
  mrl::Object* player = Steered({.name = "Player", .maxSpeed = 6.0f, .posRadius = 0.1f,
                                 .more = "<Float32 name=\"ArriveSlowRadius\">20</Float32>"});
  Actuator& actuator = ActuatorOf(player);
  const SteeringOutput& seek = actuator.Actuate(SteeringOf(player), PositionGoal({10.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}));
  EXPECT_EQ(seek.mAcceleration, (mrl::Vector3f{20.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(seek.mHasOrientation) << "at rest it keeps its facing";
  const SteeringOutput& arrive = actuator.Actuate(SteeringOf(player), PositionGoal({10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}));
  EXPECT_NEAR(arrive.mAcceleration.x, 6.0f * 10.0f / 20.0f / 0.1f, 1e-3f) << "slowed to 3";
  // With an empty goal it still faces its ground motion: moving along −z gives a forward of −z. A
  // purely vertical velocity gives no ground direction, so no orientation.
  BodyOf(player).mVelocity = {0.0f, 0.0f, -2.0f};
  const SteeringOutput& moving = actuator.Actuate(SteeringOf(player), Goal());
  ASSERT_TRUE(moving.mHasOrientation);
  EXPECT_TRUE(Near(OC::Transform::GetAxes(moving.mOrientation).z, {0.0f, 0.0f, -1.0f}));
  BodyOf(player).mVelocity = {0.0f, 3.0f, 0.0f};
  EXPECT_FALSE(actuator.Actuate(SteeringOf(player), Goal()).mHasOrientation) << "vertical motion has no facing";
}

// Each actuator made by name reports that name back, starts with speed scale 1 and the two default
// scales, and has a random phase within 0 to 7. Sight is not in the actuator family, while Default
// also makes a Sensor from that family's separate registry.
TEST(SteeringRegistry, ActuatorNamesMakeTheirClassesInTheirOwnRegistry) {
  auto& actuators = TaskFactoryRegistry<Actuator>::Instance();
  for (const char* name : {"Default", "Human", "Player"}) {
    std::unique_ptr<Actuator> made(actuators.Create(name));
    ASSERT_NE(made, nullptr) << name;
    EXPECT_STREQ(made->GetFactoryName(), name);
    EXPECT_GE(made->mRandomPhase, 0.0f);
    EXPECT_LE(made->mRandomPhase, 7.0f);
    EXPECT_FLOAT_EQ(made->mSpeedScale, 1.0f);
    EXPECT_EQ(made->GetScales().size(), 2u);
  }
  EXPECT_EQ(actuators.Create("Sight"), nullptr);
  std::unique_ptr<Sensor> sensor(TaskFactoryRegistry<Sensor>::Instance().Create("Default"));
  EXPECT_NE(sensor, nullptr) << "one name stands in two families";
}

}  // namespace
}  // namespace tvk::test
