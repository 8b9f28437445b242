// The steering constraints on a running physics manager's collision grid:
// AvoidObstacle's point beside the nearest agent in the way and who gives
// way, Separation's push, Containment's probes and its sticky violation, and
// their XML.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>

#include "../ObjectComponents/SteeringFixture.h"
#include "AI/Actuator.h"
#include "AI/AvoidObstacle.h"
#include "AI/Containment.h"
#include "AI/Separation.h"
#include "AI/TaskFactoryRegistry.h"
#include "ObjectComponents/Steering.h"
#include "Physics/CollisionHandler.h"
#include "mrl/FileInfo.h"
#include "vlm/Xml/Document.h"

namespace tvk::test {
namespace {

using Vec3 = mrl::Vector3<float>;

std::string Float(const char* name, float value) {
  std::ostringstream text;
  // Nine significant digits are enough for a float to survive the text round trip.
  text << std::setprecision(9) << "<Float32 name=\"" << name << "\">" << value << "</Float32>";
  return text.str();
}

std::string TransformXml(const Vec3& position, float yawDegrees = 0.0f) {
  // Half the yaw, in radians (yaw·π/180/2). A rotation about y has w = cos(half) and y =
  // sin(half); for 90°, half ≈ 0.785 and both are ≈ 0.707.
  const float half = yawDegrees * 3.14159265f / 360.0f;
  std::ostringstream text;
  text << std::setprecision(9) << "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">"
       << position.x << "</Float32><Float32 name=\"Y\">" << position.y << "</Float32><Float32 name=\"Z\">" << position.z
       << "</Float32></Vector3><Quaternion name=\"Orientation\"><Float32 name=\"W\">" << std::cos(half)
       << "</Float32><Float32 name=\"X\">0</Float32><Float32 name=\"Y\">" << std::sin(half)
       << "</Float32><Float32 name=\"Z\">0</Float32></Quaternion></Component>";
  return text.str();
}

std::string SphereXml(float radius) {
  return "<Component type=\"Physics\"><Float32 name=\"Mass\">1</Float32><CollisionType name=\"Type\">1</CollisionType>" +
         Float("SphereRadius", radius) + "</Component>";
}

// A body of mass 0 whose CollideBits category the containment tests vary between "Wall", "Door"
// and "Boundary".
std::string BoxXml(const Vec3& size, const char* category = "Wall") {
  std::ostringstream text;
  text << "<Component type=\"Physics\"><Float32 name=\"Mass\">0</Float32><CollisionType name=\"Type\">2</CollisionType>"
       << "<Vector3 name=\"BoxDimensions\">" << Float("X", size.x) << Float("Y", size.y) << Float("Z", size.z)
       << "</Vector3><StringList name=\"CollideBits\">" << category << "</StringList></Component>";
  return text.str();
}

// A steering description with the constraint elements and a Default actuator.
std::string SteeringXml(const std::string& constraints, float maxAccel = 4.0f, float posRadius = 0.25f) {
  return "<Component type=\"Steering\">" + constraints + "<Actuator name=\"Default\">" + Float("MaxSpeed", 5.0f) +
         Float("MaxAccel", maxAccel) + Float("PosRadius", posRadius) + "</Actuator></Component>";
}

std::string AvoidXml(float margin, float lookAhead) {
  return "<Constraint name=\"AvoidObstacle\">" + Float("AvoidMargin", margin) + Float("MaxLookAhead", lookAhead) +
         "</Constraint>";
}

std::string SeparationXml(float threshold) {
  return "<Constraint name=\"Separation\">" + Float("Threshold", threshold) + "</Constraint>";
}

std::string ProbeXml(float angle, float lookAhead) {
  return "<Probe>" + Float("Angle", angle) + Float("LookAhead", lookAhead) + "</Probe>";
}

std::string ContainmentXml(float margin, const std::string& probes) {
  return "<Constraint name=\"Containment\">" + Float("AvoidMargin", margin) + probes + "</Constraint>";
}

class ConstraintTest : public SteeringFixture {
 protected:
  // A steered sphere; the constraints' own state is reached through it.
  mrl::Object* Steered(const std::string& name, const Vec3& position, const std::string& constraints,
                       float radius = 0.5f, float yawDegrees = 0.0f) {
    // The object has a Transform, a sphere body and a Steering component holding the given
    // constraints.
    return Make(name, TransformXml(position, yawDegrees) + SphereXml(radius) + SteeringXml(constraints));
  }
  template <class T>
  static T& ConstraintOf(mrl::Object* object, const char* name) {
    // The reference dynamic_cast throws std::bad_cast if the named constraint has another type.
    return dynamic_cast<T&>(*SteeringOf(object).FindConstraint(name));
  }
  // Files every body where it stands now.
  void Refile() { mPhysics->Refresh(); }
  static OC::Transform* TransformOf(mrl::Object* object) { return object->GetComponents().Get<OC::Transform>(); }
};

// ---- AvoidObstacle

TEST_F(ConstraintTest, AvoidObstacleSuggestsThePointBesideTheNearestSteeredSphereInTheWay) {
  // One avoidance case. Self always starts at the origin with radius 0.5, an avoid margin of 0.5
  // and a look-ahead of 5.
  struct Case {
    const char* label;
    std::string other;  // the components of the other object, after its Transform
    Vec3 otherAt;
    float velocityX;
    float otherPhase;  // this one's phase is 1
    bool violated;
    Vec3 suggestion;
  };
  const std::string steered = SphereXml(0.5f) + SteeringXml("");
  // The suggestion sits at the other's x and 1.0 from its z, on the far side of the course. For
  // example, 0.2 gives 0.2 − 1.0 = −0.8, and −0.2 gives 0.8. Dead ahead, it goes to −z. Lateral
  // 1.1 counts as clear, while 0.2 is in the way. Only steered spheres count.
  const Case cases[] = {
      {"equal phases: both give way", steered, {3.0f, 0.0f, 0.2f}, 1.0f, 1.0f, true, {3.0f, 0.0f, -0.8f}},
      {"the other's phase higher", steered, {3.0f, 0.0f, -0.2f}, 1.0f, 2.0f, true, {3.0f, 0.0f, 0.8f}},
      {"the other's phase lower: it gives way", steered, {3.0f, 0.0f, 0.2f}, 1.0f, 0.5f, false, {}},
      {"dead ahead: passed on the right", steered, {3.0f, 0.0f, 0.0f}, 1.0f, 1.0f, true, {3.0f, 0.0f, -1.0f}},
      {"too slow to count as moving", steered, {3.0f, 0.0f, 0.2f}, 0.009f, 1.0f, false, {}},
      {"beyond the look-ahead", steered, {5.5f, 0.0f, 0.2f}, 1.0f, 1.0f, false, {}},
      {"behind", steered, {-3.0f, 0.0f, 0.2f}, 1.0f, 1.0f, false, {}},
      {"clear of the course", steered, {3.0f, 0.0f, 1.1f}, 1.0f, 1.0f, false, {}},
      {"a sphere without steering", SphereXml(0.5f), {3.0f, 0.0f, 0.2f}, 1.0f, 1.0f, false, {}},
      {"a steered box", BoxXml({1.0f, 1.0f, 1.0f}) + SteeringXml(""), {3.0f, 0.0f, 0.2f}, 1.0f, 1.0f, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The objects are made again for each case under the same names, which the DestroyAll at the
    // end of the loop frees for reuse.
    mrl::Object* self = Steered("Self", {0.0f, 0.0f, 0.0f}, AvoidXml(0.5f, 5.0f));
    mrl::Object* other = Make("Other", TransformXml(c.otherAt) + c.other);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(other, nullptr);
    // Refiled after both are made, so the grid sees the other.
    Refile();
    // The phases are set after creation, overwriting whatever the actuators chose, because the
    // phases decide who gives way.
    ActuatorOf(self).mRandomPhase = 1.0f;
    // Only a steered other has an actuator whose phase can be set.
    if (Actuator* actuator = other->GetComponents().Get<OC::Steering>()
                                 ? other->GetComponents().Get<OC::Steering>()->GetActuator()
                                 : nullptr)
      actuator->mRandomPhase = c.otherPhase;
    // The velocity is set straight on the body. It gives both the course and the speed that the
    // slow case drops below.
    BodyOf(self).mVelocity = {c.velocityX, 0.0f, 0.0f};
    auto& avoid = ConstraintOf<AvoidObstacle>(self, AvoidObstacle::kName);
    EXPECT_EQ(avoid.IsViolated(SteeringOf(self)), c.violated);
    if (c.violated) {
      EXPECT_NEAR(avoid.mSuggestion.x, c.suggestion.x, 1e-5f);
      EXPECT_NEAR(avoid.mSuggestion.y, c.suggestion.y, 1e-5f);
      EXPECT_NEAR(avoid.mSuggestion.z, c.suggestion.z, 1e-5f);
    }
    mrl::ObjectManager::Instance().DestroyAll();
  }
}

TEST_F(ConstraintTest, AvoidObstacleTakesTheNearestAgentAndRewritesOnlyTheSubposition) {
  mrl::Object* self = Steered("Self", {0.0f, 0.0f, 0.0f}, AvoidXml(0.5f, 5.0f));
  mrl::Object* far = Steered("Far", {2.5f, 0.0f, 0.3f}, "");
  mrl::Object* near = Steered("Near", {1.5f, 0.0f, -0.3f}, "");
  Refile();
  for (mrl::Object* object : {self, far, near}) ActuatorOf(object).mRandomPhase = 1.0f;
  BodyOf(self).mVelocity = {2.0f, 0.0f, 0.0f};
  auto& avoid = ConstraintOf<AvoidObstacle>(self, AvoidObstacle::kName);
  ASSERT_TRUE(avoid.IsViolated(SteeringOf(self)));
  // Near (x 1.5) wins over Far (x 2.5). Its z of −0.3 puts the point at −0.3 + 1.0 = 0.7.
  EXPECT_NEAR(avoid.mSuggestion.x, 1.5f, 1e-5f);
  EXPECT_NEAR(avoid.mSuggestion.z, 0.7f, 1e-5f);

  Goal goal;
  goal.SetPosition({9.0f, 0.0f, 9.0f});
  goal.SetOrientation({0.0f, 0.0f, 1.0f});
  goal.mFlags |= GOAL_FLEE;
  avoid.SuggestGoal(goal);
  // Avoidance keeps the goal's flags, including FLEE, and its position. It writes only the
  // subposition.
  EXPECT_EQ(goal.mFlags, GOAL_POSITION | GOAL_ORIENTATION | GOAL_FLEE);
  EXPECT_EQ(goal.mPosition, Vec3(9.0f, 0.0f, 9.0f));
  EXPECT_EQ(goal.mSubposition, avoid.mSuggestion);
}

// ---- Separation

TEST_F(ConstraintTest, SeparationPushesAwayAsAPureVelocityGoal) {
  mrl::Object* self = Steered("Self", {0.0f, 0.0f, 0.0f}, SeparationXml(1.0f));
  // Neighbour is 0.5 away, inside the threshold of 1. Distant is 1.5 away, outside it.
  Make("Neighbour", TransformXml({-0.5f, 0.0f, 0.0f}) + SphereXml(0.25f));  // steered or not, it counts
  Make("Distant", TransformXml({1.5f, 0.0f, 0.0f}) + SphereXml(0.25f));
  Frame(0.1);  // the frame's seconds the push is scaled by
  // The positions are put back after the frame, which may have moved the bodies, and then refiled.
  PositionOf(self) = {0.0f, 0.0f, 0.0f};
  PositionOf(mrl::ObjectManager::Instance().Get(mrl::Hash("Neighbour"))) = {-0.5f, 0.0f, 0.0f};
  Refile();
  BodyOf(self).mVelocity = {1.0f, 0.5f, 0.0f};
  auto& separation = ConstraintOf<Separation>(self, Separation::kName);
  ASSERT_TRUE(separation.IsViolated(SteeringOf(self)));
  // s = 10 / 0.25 = 40, cut to the limit 4: push (2, 0, 0), times 0.1 s.
  EXPECT_NEAR(separation.mSuggestion.x, 1.2f, 1e-5f);
  // Separation leaves y as the velocity gave it.
  EXPECT_FLOAT_EQ(separation.mSuggestion.y, 0.5f);
  EXPECT_FLOAT_EQ(separation.mSuggestion.z, 0.0f);

  Goal goal;
  goal.SetPosition({9.0f, 0.0f, 9.0f});
  goal.SetOrientation({0.0f, 0.0f, 1.0f});
  separation.SuggestGoal(goal);
  // The velocity goal replaces the flags outright, so position and orientation are dropped.
  EXPECT_EQ(goal.mFlags, GOAL_VELOCITY);
  EXPECT_EQ(goal.mVelocity, separation.mSuggestion);

  // Out of reach, nothing pushes.
  PositionOf(self) = {-5.0f, 0.0f, 5.0f};
  Refile();
  EXPECT_FALSE(separation.IsViolated(SteeringOf(self)));
}

TEST_F(ConstraintTest, SeparationFromACoincidentBodyPushesTowardsPlusXAndPlusZ) {
  mrl::Object* self = Steered("Self", {0.0f, 0.0f, 0.0f}, SeparationXml(1.0f));
  mrl::Object* twin = Make("Twin", TransformXml({0.0f, 0.0f, 0.0f}) + SphereXml(0.25f));
  Frame(0.1);
  PositionOf(self) = PositionOf(twin) = {0.0f, 0.0f, 0.0f};
  Refile();
  auto& separation = ConstraintOf<Separation>(self, Separation::kName);
  // The push is drawn at random, so several draws are checked. The velocity is zeroed each time so
  // that the suggestion is the push alone.
  for (int draw = 0; draw < 20; ++draw) {
    BodyOf(self).mVelocity = {0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(separation.IsViolated(SteeringOf(self)));
    // Each of 1 to 2 times the limit 4, times 0.1 s.
    EXPECT_GE(separation.mSuggestion.x, 0.4f);
    EXPECT_LE(separation.mSuggestion.x, 0.8f);
    EXPECT_GE(separation.mSuggestion.z, 0.4f);
    EXPECT_LE(separation.mSuggestion.z, 0.8f);
  }
}

TEST_F(ConstraintTest, WithoutALevelGridNeitherNeighbourConstraintIsViolated) {
  mrl::Object* self = Steered("Self", {0.0f, 0.0f, 0.0f}, AvoidXml(0.5f, 5.0f) + SeparationXml(1.0f));
  Steered("Other", {1.0f, 0.0f, 0.0f}, "");
  Refile();
  BodyOf(self).mVelocity = {1.0f, 0.0f, 0.0f};
  ActuatorOf(self).mRandomPhase = 0.0f;
  // With the grid freed, both constraints find no neighbours at all.
  mPhysics->GetCollisionHandler()->FreeGrid();
  EXPECT_FALSE(ConstraintOf<AvoidObstacle>(self, AvoidObstacle::kName).IsViolated(SteeringOf(self)));
  EXPECT_FALSE(ConstraintOf<Separation>(self, Separation::kName).IsViolated(SteeringOf(self)));
}

// ---- Containment

TEST_F(ConstraintTest, ContainmentStaysViolatedUntilTheObjectStandsAtTheSafePoint) {
  // Facing +z; the wall's near face is 1 ahead.
  mrl::Object* self = Steered("Self", {0.0f, 0.0f, 0.0f}, ContainmentXml(0.5f, ProbeXml(0.0f, 2.0f) + ProbeXml(45.0f, 2.0f)));
  // The wall, 1 deep at z 1.5, has its near face at z 1.0. The Crate's category, "Boundary", is
  // one that the probes ignore.
  Make("Wall", TransformXml({0.0f, 0.0f, 1.5f}) + BoxXml({6.0f, 2.0f, 1.0f}));
  Make("Crate", TransformXml({-1.0f, 0.0f, 0.0f}) + BoxXml({0.5f, 0.5f, 0.5f}, "Boundary"));
  Refile();
  auto& containment = ConstraintOf<Containment>(self, Containment::kName);
  ASSERT_EQ(containment.mProbes.size(), 2u);
  ASSERT_TRUE(containment.IsViolated(SteeringOf(self)));
  EXPECT_TRUE(containment.mProbes[0].hit);
  EXPECT_TRUE(containment.mProbes[1].hit);
  // The 45-degree probe (the later one) hits the face at (1, 0, 1).
  EXPECT_NEAR(containment.mHitPoint.x, 1.0f, 1e-4f);
  EXPECT_NEAR(containment.mHitPoint.z, 1.0f, 1e-4f);
  // The safe point is the hit point pulled back by the 0.5 margin off the face: (1, 0, 0.5).
  EXPECT_NEAR(containment.mSuggestion.x, 1.0f, 1e-4f);
  EXPECT_NEAR(containment.mSuggestion.z, 0.5f, 1e-4f);
  EXPECT_NEAR(containment.mProbes[1].direction.x, std::sqrt(2.0f), 1e-4f);

  // Turned away from the wall no probe hits, yet the object is not safe yet.
  TransformOf(self)->mOrientation = Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
  ASSERT_TRUE(containment.IsViolated(SteeringOf(self)));
  EXPECT_FALSE(containment.mProbes[0].hit);
  PositionOf(self) = {1.0f, 0.0f, 0.3f};  // 0.2 from the safe point, PosRadius 0.25
  // (1, 0, 0.3) lies 0.2 from (1, 0, 0.5), within PosRadius 0.25, so the violation clears.
  EXPECT_FALSE(containment.IsViolated(SteeringOf(self)));
  EXPECT_FALSE(containment.mViolated);

  Goal goal;
  goal.SetPosition({9.0f, 0.0f, 9.0f});
  goal.mFlags |= GOAL_FLEE | GOAL_ORIENTATION;
  containment.SuggestGoal(goal);
  // FLEE is dropped and ORIENTATION kept. Position and subposition both become the safe point.
  EXPECT_EQ(goal.mFlags, GOAL_POSITION | GOAL_ORIENTATION);
  EXPECT_EQ(goal.mPosition, containment.mSuggestion);
  EXPECT_EQ(goal.mSubposition, containment.mSuggestion);
}

TEST_F(ConstraintTest, ContainmentProbesOnlyWallsDoorsAndEnemiesAndNeedsProbes) {
  mrl::Object* self = Steered("Self", {0.0f, 0.0f, 0.0f}, ContainmentXml(0.5f, ProbeXml(0.0f, 2.0f)));
  mrl::Object* bare = Steered("Bare", {5.0f, 0.0f, 0.0f}, ContainmentXml(0.5f, ""));
  // The crate ahead is a "Boundary" body, so the forward probe passes through it.
  Make("Crate", TransformXml({0.0f, 0.0f, 1.5f}) + BoxXml({1.0f, 1.0f, 1.0f}, "Boundary"));
  Make("Door", TransformXml({-5.0f, 0.0f, 1.5f}) + BoxXml({1.0f, 1.0f, 1.0f}, "Door"));
  Refile();
  EXPECT_FALSE(ConstraintOf<Containment>(self, Containment::kName).IsViolated(SteeringOf(self)));
  // A containment without probes is never violated.
  EXPECT_FALSE(ConstraintOf<Containment>(bare, Containment::kName).IsViolated(SteeringOf(bare)));
  // Self is not refiled. Moved in front of the Door, its probe reads the position from its
  // transform and hits.
  PositionOf(self) = {-5.0f, 0.0f, 0.0f};
  EXPECT_TRUE(ConstraintOf<Containment>(self, Containment::kName).IsViolated(SteeringOf(self)));
}

// ---- XML

TEST_F(ConstraintTest, ReadingAContainmentDescriptionTwiceAppendsItsProbesTwice) {
  vlm::xml::Document document;
  // The first probe gives its direction as a Vector3 with only X set, read as (1, 0, 0).
  document.Parse(ContainmentXml(0.75f, "<Probe><Vector3 name=\"Vector\"><Float32 name=\"X\">1</Float32></Vector3>" +
                                           Float("Angle", 30.0f) + Float("LookAhead", 2.5f) + "</Probe>" +
                                           ProbeXml(-30.0f, 1.5f)));
  const vlm::xml::Element element = document.RequireFirstChildElement("Constraint");
  Containment containment;
  containment.Deserialise(element);
  containment.Deserialise(element);
  // Each read appends: probes 0 and 2 are the 30° ones, probes 1 and 3 the −30° ones.
  ASSERT_EQ(containment.mProbes.size(), 4u);
  EXPECT_FLOAT_EQ(containment.mAvoidMargin, 0.75f);
  EXPECT_EQ(containment.mProbes[0].direction, Vec3(1.0f, 0.0f, 0.0f));
  for (size_t index : {0u, 2u}) {
    EXPECT_FLOAT_EQ(containment.mProbes[index].angle, 30.0f);
    EXPECT_FLOAT_EQ(containment.mProbes[index].lookAhead, 2.5f);
    EXPECT_FLOAT_EQ(containment.mProbes[index + 1].angle, -30.0f);
  }
}

TEST_F(ConstraintTest, EachConstraintWritesItsNamedElementAndReadsItBack) {
  auto& registry = TaskFactoryRegistry<Constraint>::Instance();
  for (const char* name : {AvoidObstacle::kName, Containment::kName, Separation::kName}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Constraint> written(registry.Create(name));
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written->GetFactoryName(), name);
    if (auto* avoid = dynamic_cast<AvoidObstacle*>(written.get())) {
      // Non-default values, so that a read which dropped them would not match what was written.
      avoid->mAvoidMargin = 0.3f;
      avoid->mMaxLookAhead = 4.5f;
    } else if (auto* containment = dynamic_cast<Containment*>(written.get())) {
      containment->mAvoidMargin = 0.6f;
      containment->mProbes.push_back({false, 10.0f, 1.0f, {}});
    } else if (auto* separation = dynamic_cast<Separation*>(written.get())) {
      separation->mThreshold = 1.25f;
    }
    // An empty file is created first for Serialise to write into.
    const std::string path = mScratch->Write(std::string(name) + ".xml", "");
    written->Serialise(mrl::FileInfo(path));
    std::unique_ptr<Constraint> read(registry.Create(name));
    read->Deserialise(mrl::FileInfo(path));

    vlm::xml::Document first, second;
    written->Serialise(first);
    read->Serialise(second);
    // The written constraint still holds a probe and the read one none, yet their outputs match:
    // no probes appear in either.
    EXPECT_EQ(first.ToString(), second.ToString());
    EXPECT_NE(first.ToString().find(std::string("<Constraint name=\"") + name + "\">"), std::string::npos);
    // The probes are not written back.
    if (auto* containment = dynamic_cast<Containment*>(read.get())) {
      EXPECT_TRUE(containment->mProbes.empty());
    }
  }
}

}  // namespace
}  // namespace tvk::test
