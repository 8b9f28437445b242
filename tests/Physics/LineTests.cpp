/*
 * Tests the segment query IsLineCollide on a PhysicsWorld. Each test places bodies, calls
 * BuildGrid and casts a segment, then checks the hit flag, the entry point nearest the start and
 * the surface normal there. Cast collects all three in a LineResult whose point and normal start
 * at 99 in every component, so a test can show that a miss leaves them unwritten.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace tvk::test {
namespace {

// All 32 bits set, so the mask passes a body of any category.
constexpr mrl::Uint32 EVERY_CATEGORY = 0xFFFFFFFFu;

struct LineResult {
  bool hit = false;
  // 99 in every component is a marker: after a miss the tests expect these values to be left as
  // they were.
  Vec3 point{99.0f, 99.0f, 99.0f};
  Vec3 normal{99.0f, 99.0f, 99.0f};
};

// The default mask filters out no category, and a null ignore excludes no body from the query.
LineResult Cast(PhysicsWorld& world, const Vec3& start, const Vec3& end, mrl::Uint32 mask = EVERY_CATEGORY,
                const Body* ignore = nullptr) {
  LineResult result;
  result.hit = world.Handler().IsLineCollide(start, end, result.point, result.normal, mask, ignore);
  return result;
}

TEST(LineTest, NearestOfTwoSpheresWhateverTheirOrder) {
  // Both insertion orders are run, so the result cannot depend on which sphere was added first.
  for (bool reversed : {false, true}) {
    PhysicsWorld world;
    const float first = reversed ? 2.0f : -2.0f;
    world.AddSphere({first, 0.0f, 0.0f}, 1.0f);
    world.AddSphere({-first, 0.0f, 0.0f}, 1.0f);
    world.Handler().BuildGrid();
    // Spheres of radius 1 at x = −2 and x = 2; coming from x = −5, the segment first enters the
    // left sphere at −3, with a normal facing back toward the start.
    const LineResult result = Cast(world, {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    ASSERT_TRUE(result.hit);
    ExpectNear(result.point, {-3.0f, 0.0f, 0.0f});
    ExpectNear(result.normal, {-1.0f, 0.0f, 0.0f});
  }
}

TEST(LineTest, NearestFaceOfABox) {
  PhysicsWorld world;
  // The size is the full extent, so this box spans x from 1 to 3 and y from −1 to 1.
  world.AddBox({2.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
  world.Handler().BuildGrid();
  const LineResult result = Cast(world, {-5.0f, 0.5f, 0.0f}, {5.0f, 0.5f, 0.0f});
  ASSERT_TRUE(result.hit);
  ExpectNear(result.point, {1.0f, 0.5f, 0.0f});
  ExpectNear(result.normal, {-1.0f, 0.0f, 0.0f});

  // Cast downward at x = 2.5, the segment enters the top face at y = 1, so the normal is +y.
  const LineResult down = Cast(world, {2.5f, 4.0f, 0.2f}, {2.5f, -4.0f, 0.2f});
  ASSERT_TRUE(down.hit);
  ExpectNear(down.point, {2.5f, 1.0f, 0.2f});
  ExpectNear(down.normal, {0.0f, 1.0f, 0.0f});
}

TEST(LineTest, BoxFaceJustPastTheEndIsStillHit) {
  // The face at x = 5.004 is crossed at t = 1.0004, within 1/2048 of the end.
  PhysicsWorld world;
  world.AddBox({5.504f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
  world.Handler().BuildGrid();
  const LineResult result = Cast(world, {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
  ASSERT_TRUE(result.hit);
  // The wider tolerance allows for float rounding of 5.004.
  ExpectNear(result.point, {5.004f, 0.0f, 0.0f}, 1e-4f);
}

TEST(LineTest, LineStartingInsideABodyDoesNotHitIt) {
  PhysicsWorld world;
  world.AddBox({0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
  world.AddSphere({5.0f, 0.0f, 5.0f}, 1.0f);
  world.Handler().BuildGrid();
  // Both segments start inside a body and leave it, and the test expects no hit, so the exit
  // surface is not reported.
  EXPECT_FALSE(Cast(world, {0.2f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}).hit);
  EXPECT_FALSE(Cast(world, {5.2f, 0.0f, 5.0f}, {8.0f, 0.0f, 5.0f}).hit);
}

// Spheres in the cells the segment covers but not on the segment itself:
// behind the start and past the end. Neither blocks the line.
TEST(LineTest, SpheresBehindTheStartOrPastTheEndAreMissed) {
  PhysicsWorld world;
  world.AddSphere({0.9f, 0.0f, 0.1f}, 0.2f);  // entered at z = −0.1, behind z = 0.5
  world.AddSphere({0.9f, 0.0f, 3.5f}, 0.3f);  // entered at z = 3.2, past z = 3.0
  world.Handler().BuildGrid();
  const LineResult result = Cast(world, {0.9f, 0.0f, 0.5f}, {0.9f, 0.0f, 3.0f});
  EXPECT_FALSE(result.hit);
  ExpectNear(result.point, {99.0f, 99.0f, 99.0f});  // untouched
  ExpectNear(result.normal, {99.0f, 99.0f, 99.0f});

  // Lengthened to reach the second sphere, the line hits it.
  const LineResult longer = Cast(world, {0.9f, 0.0f, 0.5f}, {0.9f, 0.0f, 3.5f});
  ASSERT_TRUE(longer.hit);
  // The sphere spans z from 3.2 to 3.8, so it is entered at 3.5 − 0.3 = 3.2, facing −z toward the
  // start.
  ExpectNear(longer.point, {0.9f, 0.0f, 3.2f});
  ExpectNear(longer.normal, {0.0f, 0.0f, -1.0f});
}

TEST(LineTest, MaskIgnoredBodyAndCollisionFlagFilter) {
  PhysicsWorld world;
  Body& near = world.AddSphere({-2.0f, 0.0f, 0.0f}, 1.0f);
  Body& far = world.AddSphere({2.0f, 0.0f, 0.0f}, 1.0f);
  near.mCollideBits = 1u;
  far.mCollideBits = 2u;
  world.Handler().BuildGrid();
  const Vec3 start{-5.0f, 0.0f, 0.0f};
  const Vec3 end{5.0f, 0.0f, 0.0f};
  // The mask 2 skips near (bits 1), so the hit is on far's surface at 2 − 1 = 1.
  ExpectNear(Cast(world, start, end, 2u).point, {1.0f, 0.0f, 0.0f});
  // Excluding near by pointer gives the same hit on far.
  ExpectNear(Cast(world, start, end, EVERY_CATEGORY, &near).point, {1.0f, 0.0f, 0.0f});
  // Mask 4 shares no bit with either body, so nothing is hit.
  EXPECT_FALSE(Cast(world, start, end, 4u).hit);
  // With mCollision cleared, far is skipped even though its category matches the mask.
  far.mCollision = false;
  EXPECT_FALSE(Cast(world, start, end, 2u).hit);
}

TEST(LineTest, PointsAndPlanesAreNeverHit) {
  PhysicsWorld world;
  world.AddPoint({0.0f, 0.0f, 0.0f});
  world.AddPlane({0.0f, 0.0f, 0.0f}, {}, 2.0f, 2.0f);
  world.Handler().BuildGrid();
  // The segment passes through both the point and the plane at the origin, yet no hit is expected.
  EXPECT_FALSE(Cast(world, {0.0f, 3.0f, 0.0f}, {0.0f, -3.0f, 0.0f}).hit);
}

TEST(LineTest, NoGridOrNoLengthIsNoHit) {
  PhysicsWorld world;
  world.AddSphere({0.0f, 0.0f, 0.0f}, 1.0f);
  // Before BuildGrid, the same cast that hits on the last line reports no hit.
  EXPECT_FALSE(Cast(world, {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}).hit);
  world.Handler().BuildGrid();
  // A segment 0.0002 long reports no hit.
  EXPECT_FALSE(Cast(world, {-5.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0002f}).hit);
  EXPECT_TRUE(Cast(world, {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}).hit);
}

}  // namespace
}  // namespace tvk::test
