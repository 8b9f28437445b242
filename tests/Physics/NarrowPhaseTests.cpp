/*
 * Tests the narrow phase in two ways. Whole-world tests add bodies to a PhysicsWorld, build the
 * grid and take one Step. They then inspect the handler's pairs and contacts, each body's current
 * contact list and the positions after correction. A parameterised table instead calls each
 * CollisionHandler pair test directly on two Placed bodies. It checks whether they touch and, when
 * they do, the push direction for each side and the depth.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace tvk::test {
namespace {

// True when body lists other among its contacts of the current step.
bool Lists(const Body& body, const Body& other) { return body.IsInCurrentContacts(&other); }

TEST(NarrowPhaseTest, OverlappingSpheresArePushedApartEvenly) {
  PhysicsWorld world;
  Body& left = world.AddSphere({0.0f, 0.0f, 0.0f}, 1.0f);
  // Radius 1 each with centres 1.5 apart gives an overlap of 2 − 1.5 = 0.5; each moves half of it,
  // 0.25, along its own push, to −0.25 and 1.75.
  Body& right = world.AddSphere({1.5f, 0.0f, 0.0f}, 1.0f);
  world.Handler().BuildGrid();
  world.Step();
  ASSERT_EQ(world.Handler().GetContacts().size(), 1u);
  const Contact& contact = world.Handler().GetContacts()[0];
  EXPECT_FLOAT_EQ(contact.depth, 0.5f);
  // The order of first and second in a Contact is not fixed, so each push is picked by pointer.
  ExpectNear(contact.first == &right ? contact.pushFirst : contact.pushSecond, {1.0f, 0.0f, 0.0f});
  ExpectNear(contact.first == &left ? contact.pushFirst : contact.pushSecond, {-1.0f, 0.0f, 0.0f});
  ExpectNear(*left.mPosition, {-0.25f, 0.0f, 0.0f});
  ExpectNear(*right.mPosition, {1.75f, 0.0f, 0.0f});
  EXPECT_TRUE(Lists(left, right));
  EXPECT_TRUE(Lists(right, left));
  EXPECT_EQ(left.GetCurrentContacts().size(), 1u);  // found from both sides, listed once
}

TEST(NarrowPhaseTest, PairWithoutResolutionTouchesButStays) {
  PhysicsWorld world;
  Body& left = world.AddSphere({0.0f, 0.0f, 0.0f}, 1.0f);
  Body& right = world.AddSphere({1.5f, 0.0f, 0.0f}, 1.0f);
  // With resolution off on one side, the pair is expected to be listed as touching on both bodies,
  // with no Contact recorded and neither body moved.
  right.mResolution = false;
  world.Handler().BuildGrid();
  world.Step();
  EXPECT_TRUE(Lists(left, right));
  EXPECT_TRUE(Lists(right, left));
  EXPECT_TRUE(world.Handler().GetContacts().empty());
  ExpectNear(*left.mPosition, {});
  ExpectNear(*right.mPosition, {1.5f, 0.0f, 0.0f});
}

TEST(NarrowPhaseTest, TallBoxesAreSkippedByTheirFootprints) {
  PhysicsWorld world;
  Body& low = world.AddBox({}, {1.0f, 10.0f, 1.0f});
  Body& high = world.AddBox({0.0f, 4.0f, 0.0f}, {1.0f, 10.0f, 1.0f});
  world.Handler().BuildGrid();
  world.Step();
  // The boxes share x and z and their y ranges (−5 to 5 and −1 to 9) overlap, and the broad phase
  // pairs them, yet no contact is expected.
  EXPECT_FALSE(world.Handler().GetPairs().empty());
  EXPECT_FALSE(Lists(low, high));
  EXPECT_TRUE(world.Handler().GetContacts().empty());
}

TEST(NarrowPhaseTest, PointsAndPlanesNeverMeetEachOther) {
  PhysicsWorld world;
  Body& point = world.AddPoint({});
  Body& plane = world.AddPlane({}, {}, 1.0f, 1.0f, 1.0f);
  Body& other = world.AddPlane({}, {}, 1.0f, 1.0f, 1.0f);
  world.Handler().BuildGrid();
  // A point and two planes all sit at the origin, and none of the three is expected to get a
  // contact.
  world.Step();
  EXPECT_TRUE(point.GetCurrentContacts().empty());
  EXPECT_TRUE(plane.GetCurrentContacts().empty());
  EXPECT_TRUE(other.GetCurrentContacts().empty());
}

// A body for a direct pair test, positioned in place.
struct Placed {
  Vec3 position;
  // body.mPosition points at this object's own position field. A copied or moved Placed would keep
  // pointing at the source's position, so each one is used only where it was built.
  Body body;
  explicit Placed(const Vec3& at) : position(at) { body.mPosition = &position; }
};

struct PairCase {
  const char* name;
  // The pair test under check; its third argument is passed as true by PushesAndDepth.
  bool (*test)(const Body&, const Body&, bool, PairPush&);
  void (*shapeSelf)(Body&);
  Vec3 self;
  void (*shapeOther)(Body&);
  Vec3 other;
  // When this is false, only the return value is checked, and the pushes and depth are ignored.
  bool touching;
  Vec3 pushSelf;
  Vec3 pushOther;
  float depth;
};

class PairTestTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTestTable, PushesAndDepth) {
  const PairCase& c = GetParam();
  Placed self(c.self);
  Placed other(c.other);
  c.shapeSelf(self.body);
  c.shapeOther(other.body);
  PairPush push;
  // Shapes are set after placement, and a mismatch in touching stops the case before the push is
  // read.
  ASSERT_EQ(c.test(self.body, other.body, true, push), c.touching);
  if (!c.touching) return;
  ExpectNear(push.self, c.pushSelf);
  ExpectNear(push.other, c.pushOther);
  EXPECT_NEAR(push.depth, c.depth, 1e-5f);
}

// Point leaves the body with its default shape. SetBox takes full sizes, so UnitBox has faces at
// ±1. The cases show SetPlane's two sizes as half sizes: FloorPlane's edge is at x = 5 and
// TileFloorPlane's at x = 1.
void Point(Body&) {}
void UnitSphere(Body& b) { b.SetSphere(1.0f); }
void UnitBox(Body& b) { b.SetBox({2.0f, 2.0f, 2.0f}); }
void WideFlatBox(Body& b) { b.SetBox({4.0f, 2.0f, 4.0f}); }
void SmallBox(Body& b) { b.SetBox({1.0f, 1.0f, 1.0f}); }
void ThinBox(Body& b) { b.SetBox({2.0f, 1.0f, 0.4f}); }
void FloorPlane(Body& b) { b.SetPlane({}, 5.0f, 5.0f); }
void SmallFloorPlane(Body& b) { b.SetPlane({}, 0.5f, 0.5f); }
void TileFloorPlane(Body& b) { b.SetPlane({}, 1.0f, 1.0f); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PairTestTable,
    ::testing::Values(
        PairCase{"SpheresCoincident", &CollisionHandler::TestSphereSphere, UnitSphere, {}, UnitSphere, {}, false, {}, {}, 0.0f},
        PairCase{"SpheresJustApart", &CollisionHandler::TestSphereSphere, UnitSphere, {}, UnitSphere,
                 {2.0f, 0.0f, 0.0f}, false, {}, {}, 0.0f},
        PairCase{"PointInSphere", &CollisionHandler::TestPointSphere, Point, {0.0f, 0.5f, 0.0f}, UnitSphere, {}, true,
                 {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.5f},
        // Penetrations (0.1, 0.5, 1): out along x.
        PairCase{"PointInBox", &CollisionHandler::TestPointBox, Point, {0.9f, 0.5f, 0.0f}, UnitBox, {}, true,
                 {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.1f},
        // Penetrations (0.5, 0.5, 2): the tie goes to y.
        PairCase{"BoxesTieGoesToY", &CollisionHandler::TestBoxBox, UnitBox, {}, UnitBox, {1.5f, 1.5f, 0.0f}, true,
                 {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f},
        // Touching faces count: penetrations (0, 2, 2).
        PairCase{"BoxFacesTouching", &CollisionHandler::TestBoxBox, UnitBox, {}, UnitBox, {2.0f, 0.0f, 0.0f}, true,
                 {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f},
        PairCase{"SphereBesideBox", &CollisionHandler::TestSphereBox, UnitSphere, {1.5f, 0.0f, 0.0f}, UnitBox, {},
                 true, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.5f},
        // Centre inside: the shallowest axis, the radius not added.
        PairCase{"SphereCentreInBox", &CollisionHandler::TestSphereBox, UnitSphere, {0.0f, 0.0f, -0.8f}, UnitBox, {},
                 true, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, 0.2f},
        PairCase{"SphereOffBoxCorner", &CollisionHandler::TestSphereBox, UnitSphere, {1.8f, 1.8f, 0.0f}, UnitBox, {},
                 false, {}, {}, 0.0f},
        PairCase{"SphereOnPlane", &CollisionHandler::TestSpherePlane, UnitSphere, {0.0f, 0.9f, 0.0f}, FloorPlane, {},
                 true, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.1f},
        PairCase{"SphereBehindPlane", &CollisionHandler::TestSpherePlane, UnitSphere, {0.0f, -0.9f, 0.0f}, FloorPlane,
                 {}, false, {}, {}, 0.0f},
        // Centre above the rectangle's edge: the nearest point is on the edge.
        PairCase{"SpherePastPlaneEdge", &CollisionHandler::TestSpherePlane, UnitSphere, {5.6f, 0.5f, 0.0f},
                 FloorPlane, {}, true, Vec3{0.6f, 0.5f, 0.0f} / std::sqrt(0.61f),
                 Vec3{-0.6f, -0.5f, 0.0f} / std::sqrt(0.61f), 1.0f - std::sqrt(0.61f)},
        // Corner (0.5, 0, 0.5) of the rectangle lies inside the box:
        // penetrations (1.5, 0.1, 1.5), the box moves up by 0.1.
        PairCase{"BoxHoldsPlaneCorner", &CollisionHandler::TestBoxPlane, WideFlatBox, {0.0f, 0.9f, 0.0f},
                 SmallFloorPlane, {}, true, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.1f},
        // The upright edge at x = 0.5, z = −0.2 pierces the tile; the tile's
        // edge x = 1 lies deeper in the box, 0.5 away: the box moves +x.
        PairCase{"BoxEdgeOverPlaneEdge", &CollisionHandler::TestBoxPlane, ThinBox, {1.5f, 0.0f, 0.0f},
                 TileFloorPlane, {}, true, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.5f},
        // Corners 0.3 below and 0.7 above the floor: the depth is the lower
        // height, negative, so the correction lifts the box by 0.3.
        PairCase{"BoxStraddlesPlane", &CollisionHandler::TestBoxPlane, SmallBox, {0.0f, 0.2f, 0.0f}, FloorPlane, {},
                 true, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, -0.3f},
        PairCase{"BoxAbovePlane", &CollisionHandler::TestBoxPlane, SmallBox, {0.0f, 0.6f, 0.0f}, FloorPlane, {},
                 false, {}, {}, 0.0f}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(NarrowPhaseTest, StraddlingBoxIsLiftedOntoThePlane) {
  PhysicsWorld world;
  Body& box = world.AddBox({0.0f, 0.2f, 0.0f}, {1.0f, 1.0f, 1.0f});
  world.AddPlane({}, {}, 5.0f, 5.0f);
  world.Handler().BuildGrid();
  world.Step();
  ASSERT_EQ(world.Handler().GetContacts().size(), 1u);
  // The box's bottom starts at −0.3, and the negative depth along −y lifts it by 0.3, leaving the
  // bottom on the floor.
  ExpectNear(*box.mPosition, {0.0f, 0.5f, 0.0f});
}

TEST(NarrowPhaseTest, TiltedPlaneUsesItsRotatedNormal) {
  // The floor turned a quarter about z: its normal is −x.
  PhysicsWorld world;
  // 1.5707963 is a quarter turn in radians.
  const Quaternion quarter = Quaternion::CreateFromAngleAxis(1.5707963f, {0.0f, 0.0f, 1.0f});
  Body& sphere = world.AddSphere({-0.9f, 0.0f, 0.0f}, 1.0f);
  world.AddPlane({}, quarter, 5.0f, 5.0f);
  world.Handler().BuildGrid();
  world.Step();
  ASSERT_EQ(world.Handler().GetContacts().size(), 1u);
  // The sphere overlaps the tilted plane by 0.1 along −x and is moved that full amount, to −1.
  ExpectNear(*sphere.mPosition, {-1.0f, 0.0f, 0.0f});
}

TEST(NarrowPhaseTest, ContactsOfOneStepAreNotRepeated) {
  // Both bodies move, so each queries the other and several cells list both.
  PhysicsWorld world;
  world.AddSphere({0.0f, 0.0f, 0.0f}, 1.0f);
  world.AddSphere({0.5f, 0.0f, 0.5f}, 1.0f);
  world.Handler().BuildGrid();
  world.Step();
  // More than two pairs were found, yet only one contact is kept for the step.
  EXPECT_GT(world.Handler().GetPairs().size(), 2u);
  EXPECT_EQ(world.Handler().GetContacts().size(), 1u);
}

}  // namespace
}  // namespace tvk::test
