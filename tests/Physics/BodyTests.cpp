/*
 * Tests a Body's setup and shape footprints, one integration step, the rule by which Update
 * reports that a body must be filed again, and how a contact splits its depth between two bodies.
 * Most cases use bodies from PhysicsWorld, which gives them a position to integrate. Parameterised
 * tables pair inputs with expected results and name each case. TakeSnapshot copies the fields the
 * physics step records, so each refresh case starts from a body whose Update reports no change
 * until the case's edit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Physics/Contact.h"
#include "PhysicsTestSupport.h"

namespace tvk::test {
namespace {

// The mask given to the constructor becomes both collision masks, while the default constructor
// uses ALL_COLLISION_BITS. A mass of 0 after Initialise means an inverse mass of 0, that is, a
// static body.
TEST(BodyTest, NewBodyIsStaticShapelessAndInEveryCategory) {
  Body body(0x3FFu);
  body.Initialise();
  EXPECT_EQ(body.mMass, 0.0f);
  EXPECT_EQ(body.mInverseMass, 0.0f);
  EXPECT_EQ(body.mShape, BODY_SHAPE_NONE);
  EXPECT_EQ(body.mBoundingRadius, 0.0f);
  EXPECT_TRUE(body.mCollision);
  EXPECT_TRUE(body.mResolution);
  EXPECT_EQ(body.mCollideBits, 0x3FFu);
  EXPECT_EQ(body.mCanCollideBits, 0x3FFu);
  EXPECT_EQ(Body().mCollideBits, ALL_COLLISION_BITS);
}

// With no radius set, the sphere reads the first float of its shape data, which is 1 on a fresh
// Body.
TEST(BodyTest, SphereWithoutRadiusGetsTheFirstShapeFloat) {
  Body body;
  body.mShape = BODY_SHAPE_SPHERE;
  body.Initialise();
  EXPECT_EQ(body.GetSphereRadius(), 1.0f);
  EXPECT_EQ(body.mBoundingRadius, 1.0f);
}

TEST(BodyTest, ShapesGiveTheirFootprints) {
  Body box;
  box.SetBox({2.0f, 10.0f, 4.0f});
  ExpectNear(box.GetHalfBoxDimensions(), {1.0f, 5.0f, 2.0f});
  // The footprint counts only x and z: √(1² + 2²) = √5. The half height of 5 is left out.
  EXPECT_FLOAT_EQ(box.mBoundingRadius, std::sqrt(5.0f));

  Body plane;
  // The first of the four values ends up as w after normalising: (2, 0, 0, 0) becomes w = 1. The
  // bounding radius is √(3² + 4²) = 5.
  plane.SetPlane({2.0f, 0.0f, 0.0f, 0.0f}, 3.0f, 4.0f);
  EXPECT_EQ(plane.GetPlaneRotation().w, 1.0f);
  EXPECT_FLOAT_EQ(plane.mBoundingRadius, 5.0f);

  Body tiny;
  tiny.SetPlane({1e-8f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
  EXPECT_EQ(tiny.GetPlaneRotation().w, 1e-8f);  // too short to normalise

  // Setting mShape and mShapeData directly, then calling Initialise, gives the same halved
  // dimensions as SetBox: 2 becomes 1 on each axis.
  Body reshaped;  // Initialise re-applies a stored box
  reshaped.mShape = BODY_SHAPE_BOX;
  reshaped.mShapeData = {2.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f};
  reshaped.Initialise();
  ExpectNear(reshaped.GetHalfBoxDimensions(), {1.0f, 1.0f, 1.0f});
}

// A Body made outside the world has no position. Update returns false, and the impulse waits
// unused while the acceleration stays zero.
TEST(BodyTest, UpdateWithoutPositionKeepsTheImpulse) {
  Body body;
  body.AddImpulse(1.0f, 2.0f, 3.0f);
  EXPECT_FALSE(body.Update(0.1f, 1.0f));
  ExpectNear(body.mImpulse, {1.0f, 2.0f, 3.0f});
  ExpectNear(body.mAcceleration, {});
}

struct IntegrationCase {
  const char* name;
  float mass;
  float drag;
  Vec3 velocity;
  Vec3 impulse;
  float dt;
  Vec3 expectedVelocity;
  Vec3 expectedAcceleration;
};

class BodyIntegrationTest : public ::testing::TestWithParam<IntegrationCase> {};

// Each body starts at the origin, so its position after one step is the new velocity × dt. For
// MassTwo: impulse 2 / mass 2 = acceleration 1, velocity 1 × 0.5 = 0.5, position 0.25.
TEST_P(BodyIntegrationTest, OneStep) {
  const IntegrationCase& c = GetParam();
  PhysicsWorld world;
  Body& body = world.AddPoint({}, c.mass);
  body.mDragCoefficient = c.drag;
  body.mVelocity = c.velocity;
  body.AddImpulse(c.impulse);
  body.Update(c.dt, 1.0f);
  ExpectNear(body.mVelocity, c.expectedVelocity);
  ExpectNear(body.mAcceleration, c.expectedAcceleration);
  // The impulse is used up by the step, while the acceleration it produced is kept.
  ExpectNear(body.mImpulse, {});
  ExpectNear(*body.mPosition, c.expectedVelocity * c.dt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyIntegrationTest,
    ::testing::Values(
        // The impulse is divided by the mass and stays in the acceleration.
        IntegrationCase{"MassTwo", 2.0f, 0.0f, {}, {2.0f, 0.0f, 0.0f}, 0.5f, {0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        IntegrationCase{"MassZeroTakesRawImpulse", 0.0f, 0.0f, {}, {2.0f, 0.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f},
                        {2.0f, 0.0f, 0.0f}},
        // d = 1 × 9 × 0.5 × 0.1 = 0.45, below |v|² = 9.
        IntegrationCase{"Drag", 1.0f, 1.0f, {3.0f, 0.0f, 0.0f}, {}, 0.1f, {2.55f, 0.0f, 0.0f}, {}},
        // d = 45 is not below |v|² = 9: the body stops.
        IntegrationCase{"DragStops", 1.0f, 100.0f, {3.0f, 0.0f, 0.0f}, {}, 0.1f, {}, {}},
        // |v|² = 2e-7 is below 2^-22: zeroed, the position stays.
        IntegrationCase{"TinySpeedStops", 1.0f, 0.0f, {std::sqrt(2e-7f), 0.0f, 0.0f}, {}, 1.0f, {}, {}}),
    [](const ::testing::TestParamInfo<IntegrationCase>& info) { return info.param.name; });

TEST(BodyTest, AccelerationPersistsAcrossSteps) {
  PhysicsWorld world;
  Body& body = world.AddPoint({}, 2.0f);
  body.AddImpulse({2.0f, 0.0f, 0.0f});
  body.Update(0.5f, 1.0f);
  body.Update(0.5f, 1.0f);
  ExpectNear(body.mAcceleration, {1.0f, 0.0f, 0.0f});
  ExpectNear(body.mVelocity, {1.0f, 0.0f, 0.0f});
}

// Brings the body's refresh snapshot up to date, as the physics step does.
void TakeSnapshot(Body& body) {
  // Update compares these copies with the live fields to decide whether the body needs filing
  // again.
  body.mPreviousPosition = *body.mPosition;
  body.mCollisionAtRefresh = body.mCollision;
  body.mBoundingRadiusAtRefresh = body.mBoundingRadius;
  body.mCollideBitsAtRefresh = body.mCollideBits;
  body.mCanCollideBitsAtRefresh = body.mCanCollideBits;
}

// change edits the body after its snapshot and may use other as a contact partner. expected is
// what Update then returns.
struct RefreshCase {
  const char* name;
  float mass;
  void (*change)(Body& body, Body& other);
  bool expected;
};

class BodyRefreshTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(BodyRefreshTest, Rule) {
  const RefreshCase& c = GetParam();
  PhysicsWorld world;
  // A mass of 0 makes body static. other keeps the default mass and only serves as a contact
  // partner.
  Body& body = world.AddSphere({}, 0.5f, c.mass);
  Body& other = world.AddSphere({}, 0.5f);
  TakeSnapshot(body);
  c.change(body, other);
  EXPECT_EQ(body.Update(0.1f, 1.0f), c.expected);
}

// The table shows that a static body ignores moving, last-frame contacts and radius changes.
// Switching collision or changing either mask reports true at any mass, and so does the first
// Update after Initialise.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyRefreshTest,
    ::testing::Values(
        RefreshCase{"Unchanged", 1.0f, [](Body&, Body&) {}, false},
        RefreshCase{"FirstUpdateAfterInitialise", 1.0f, [](Body& b, Body&) { b.Initialise(); }, true},
        RefreshCase{"CollisionSwitched", 0.0f, [](Body& b, Body&) { b.mCollision = false; }, true},
        RefreshCase{"DynamicMoved", 1.0f, [](Body& b, Body&) { b.mVelocity = {1.0f, 0.0f, 0.0f}; }, true},
        RefreshCase{"StaticMovedStaysFiled", 0.0f, [](Body& b, Body&) { b.mVelocity = {1.0f, 0.0f, 0.0f}; },
                    false},
        RefreshCase{"DynamicTouchedLastFrame", 1.0f,
                    [](Body& b, Body& o) {
                      // Flipping the contact lists turns the contact just added into the previous
                      // frame's contact.
                      b.AddContact(&o);
                      b.FlipContactLists();
                    },
                    true},
        RefreshCase{"StaticTouchedLastFrame", 0.0f,
                    [](Body& b, Body& o) {
                      b.AddContact(&o);
                      b.FlipContactLists();
                    },
                    false},
        RefreshCase{"DynamicRadiusChanged", 1.0f, [](Body& b, Body&) { b.SetSphere(2.0f); }, true},
        RefreshCase{"StaticRadiusChanged", 0.0f, [](Body& b, Body&) { b.SetSphere(2.0f); }, false},
        RefreshCase{"CollideBitsChanged", 0.0f, [](Body& b, Body&) { b.mCollideBits = 1; }, true},
        RefreshCase{"CanCollideBitsChanged", 0.0f, [](Body& b, Body&) { b.mCanCollideBits = 1; }, true}),
    [](const ::testing::TestParamInfo<RefreshCase>& info) { return info.param.name; });

struct SeparationCase {
  const char* name;
  float firstMass;
  float secondMass;
  Vec3 firstMoved;
  Vec3 secondMoved;
};

class ContactSeparationTest : public ::testing::TestWithParam<SeparationCase> {};

TEST_P(ContactSeparationTest, SharesTheDepthByInverseMass) {
  const SeparationCase& c = GetParam();
  PhysicsWorld world;
  Body& first = world.AddPoint({}, c.firstMass);
  Body& second = world.AddPoint({}, c.secondMass);
  // Depth 0.5 along the x axis is shared by inverse mass. A dynamic body against a static one
  // moves the full 0.5, equal masses move 0.25 each, and two static bodies stay put.
  const Contact contact{&first, &second, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.5f};
  contact.Separate();
  ExpectNear(*first.mPosition, c.firstMoved);
  ExpectNear(*second.mPosition, c.secondMoved);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactSeparationTest,
                         ::testing::Values(SeparationCase{"AgainstStatic", 1.0f, 0.0f, {0.5f, 0.0f, 0.0f}, {}},
                                           SeparationCase{"EqualMasses", 1.0f, 1.0f, {0.25f, 0.0f, 0.0f},
                                                          {-0.25f, 0.0f, 0.0f}},
                                           SeparationCase{"BothStatic", 0.0f, 0.0f, {}, {}}),
                         [](const ::testing::TestParamInfo<SeparationCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tvk::test
