// The narrow phase of the collision handler: the pair tests by shape and the
// recording of contacts.
#include <algorithm>
#include <array>
#include <cmath>

#include "Math/Quaternion.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsTolerances.h"

namespace tvk {
namespace {

using Vec3 = mrl::Vector3<float>;

// Below this squared distance a sphere's centre counts as on the box.
constexpr float SPHERE_ON_BOX_SQUARED = 1e-4f;

// Sets only the chosen component to sign, so UnitAxis(1, -1.0f) points along negative y; the pair
// tests use it to turn an axis index into a push.
Vec3 UnitAxis(unsigned axis, float sign) {
  Vec3 unit;
  unit[axis] = sign;
  return unit;
}

// The axis of least penetration; ties go to y over x and to z over both.
unsigned MinimumPenetrationAxis(const Vec3& penetration) {
  // Example: penetration (0.5, 0.5, 0.7) gives 1, since y ties x and z is larger; (0.3, 0.5, 0.3)
  // gives 2.
  if (penetration.y <= penetration.x) return penetration.z <= penetration.y ? 2u : 1u;
  return penetration.z <= penetration.x ? 2u : 0u;
}

// Any other shape gets radius 0, which lets a point or box reuse the sphere arithmetic.
float SphereRadiusOf(const Body& body) { return body.mShape == BODY_SHAPE_SPHERE ? body.mShapeData[0] : 0.0f; }

Vec3 HalfExtentsOf(const Body& body) {
  // Any other shape gets Vec3{}, so a point works as a box with no size in BoxesOverlap.
  return body.mShape == BODY_SHAPE_BOX ? body.GetHalfBoxDimensions() : Vec3{};
}

// Into [−half, half], written so that a negative half gives no undefined
// behaviour.
float ClampSymmetric(float value, float half) { return std::max(-half, std::min(half, value)); }

// A plane body's rectangle: centre, local axes (c1 the normal) and half
// dimensions along c0 and c2.
struct PlaneFrame {
  Vec3 centre;
  Vec3 c0;
  Vec3 c1;
  Vec3 c2;
  float d0 = 0.0f;
  float d1 = 0.0f;

  explicit PlaneFrame(const Body& plane)
      : centre(*plane.mPosition), d0(plane.GetPlaneHalfWidth()), d1(plane.GetPlaneHalfDepth()) {
    const Quaternion rotation = plane.GetPlaneRotation();
    c0 = rotation.Rotate({1.0f, 0.0f, 0.0f});
    c1 = rotation.Rotate({0.0f, 1.0f, 0.0f});
    c2 = rotation.Rotate({0.0f, 0.0f, 1.0f});
  }

  // The offset is taken from the centre, and the height along c1 is ignored, so a point far above
  // the rectangle still counts; both bounds are inclusive.
  bool IsWithin(const Vec3& offset) const {
    return std::fabs(c0.Dot(offset)) <= d0 && std::fabs(c2.Dot(offset)) <= d1;
  }
  // The corners run around the rectangle, so each entry and the next (wrapping from the last to
  // the first) form one side; BoxEdgeCutsPlane walks the sides that way.
  std::array<Vec3, 4> Corners() const {
    return {centre + c0 * d0 + c2 * d1, centre - c0 * d0 + c2 * d1, centre - c0 * d0 - c2 * d1,
            centre + c0 * d0 - c2 * d1};
  }
};

// Spheres of the radii at the centres (a point has radius 0).
bool SpheresOverlap(const Vec3& self, float selfRadius, const Vec3& other, float otherRadius, bool resolve,
                    PairPush& push) {
  const float radii = selfRadius + otherRadius;
  const Vec3 offset = self - other;
  const float distanceSquared = offset.LengthSquared();
  // Touching at exactly the sum of the radii does not count. Nearly coincident centres give no
  // contact, which keeps the division below away from a zero distance.
  if (distanceSquared >= radii * radii || distanceSquared <= PHYSICS_SQUARED_LENGTH_TOLERANCE) return false;
  if (resolve) {
    const float distance = std::sqrt(distanceSquared);
    // Example: radii 1 and 1 with centres 1.5 apart gives a depth of 0.5 and a push of offset /
    // 1.5, from other towards self.
    push.depth = radii - distance;
    push.self = offset / distance;
    if (push.self == Vec3{}) push.self = {0.0f, 1.0f, 0.0f};
    push.other = -push.self;
  }
  return true;
}

// Axis-aligned boxes of the half extents at the centres (a point has none).
// Touching faces count.
bool BoxesOverlap(const Vec3& self, const Vec3& selfHalf, const Vec3& other, const Vec3& otherHalf, bool resolve,
                  PairPush& push) {
  const Vec3 offset = self - other;
  Vec3 penetration;
  for (unsigned axis = 0; axis < 3; ++axis) {
    // This is the sum of the half extents minus the centre gap on that axis. Halves 1 and 1 with a
    // gap of 1.5 give 0.5, and any negative axis separates the boxes.
    penetration[axis] = (selfHalf[axis] + otherHalf[axis]) - std::fabs(offset[axis]);
    if (penetration[axis] < 0.0f) return false;
  }
  if (resolve) {
    const unsigned axis = MinimumPenetrationAxis(penetration);
    push.depth = penetration[axis];
    // Self is pushed away from other along the shallowest axis; an offset of 0 on that axis pushes
    // towards positive.
    push.self = UnitAxis(axis, offset[axis] < 0.0f ? -1.0f : 1.0f);
    push.other = -push.self;
  }
  return true;
}

// The first rectangle corner inside the box decides: the box moves away from
// it along the axis of least penetration.
bool BoxHoldsPlaneCorner(const Vec3& centre, const Vec3& half, const PlaneFrame& plane, PairPush& push) {
  for (const Vec3& corner : plane.Corners()) {
    const Vec3 offset = corner - centre;
    Vec3 penetration;
    bool inside = true;
    // The loop stops at the first axis outside the box, and such a corner is then skipped, so a
    // partly filled penetration is never used.
    for (unsigned axis = 0; axis < 3 && inside; ++axis) {
      inside = std::fabs(offset[axis]) <= half[axis];
      penetration[axis] = half[axis] - std::fabs(offset[axis]);
    }
    if (!inside) continue;
    const unsigned axis = MinimumPenetrationAxis(penetration);
    push.depth = penetration[axis];
    // Example: half (1, 1, 1) and corner offset (0.8, 0.2, 0) give penetration (0.2, 0.8, 1), so
    // the box moves 0.2 along negative x, which leaves the corner on its face.
    push.self = UnitAxis(axis, offset[axis] >= 0.0f ? -1.0f : 1.0f);
    push.other = -push.self;
    return true;
  }
  return false;
}

std::array<Vec3, 8> BoxCorners(const Vec3& centre, const Vec3& half) {
  std::array<Vec3, 8> corners;
  for (unsigned index = 0; index < 8; ++index) {
    // Bit 2 picks the sign of x, bit 1 of y and bit 0 of z, so 0 is the all-negative corner and 7
    // the all-positive one; each BOX_EDGES pair differs in one bit.
    corners[index] = centre + Vec3{index & 4u ? half.x : -half.x, index & 2u ? half.y : -half.y,
                                   index & 1u ? half.z : -half.z};
  }
  return corners;
}

// The box edges, as pairs of corner indices, in the order they are tried.
constexpr std::array<std::array<unsigned, 2>, 12> BOX_EDGES{{{0, 2},
                                                             {0, 1},
                                                             {0, 4},
                                                             {1, 3},
                                                             {2, 3},
                                                             {1, 5},
                                                             {4, 6},
                                                             {4, 5},
                                                             {2, 6},
                                                             {5, 7},
                                                             {6, 7},
                                                             {3, 7}}};

// A parameter of a closest-point solution; numerators near zero count as 0.
float ClosestParameter(float numerator, float denominator) {
  // A near-zero parameter becomes exactly 0, which then fails the strict interior test, so closest
  // points at an edge's start are dropped.
  return std::fabs(numerator) < PHYSICS_DEPTH_TOLERANCE ? 0.0f : numerator / denominator;
}

// A box edge piercing the rectangle, pushed out along the shortest link to a
// rectangle edge that lies deeper in the box than the box edge.
bool BoxEdgeCutsPlane(const Vec3& centre, const Vec3& half, const PlaneFrame& plane, PairPush& push) {
  const std::array<Vec3, 8> corners = BoxCorners(centre, half);
  const std::array<Vec3, 4> rectangle = plane.Corners();
  bool recorded = false;
  for (const auto& edge : BOX_EDGES) {
    const Vec3 start = corners[edge[0]];
    const Vec3 direction = corners[edge[1]] - start;
    // This is the edge's extent along the plane normal; at 0 the edge never crosses the plane.
    const float along = plane.c1.Dot(direction);
    if (along == 0.0f) continue;  // parallel to the plane
    // t is where the edge's line meets the rectangle's plane, with 0 at start and 1 at the far
    // corner. Both ends count, so an edge ending on the plane still qualifies.
    const float t = plane.c1.Dot(plane.centre - start) / along;
    if (!(t >= 0.0f && t <= 1.0f)) continue;
    if (!plane.IsWithin(start + direction * t - plane.centre)) continue;
    for (unsigned side = 0; side < 4; ++side) {
      const Vec3& sideStart = rectangle[side];
      const Vec3 sideDirection = rectangle[(side + 1) % 4] - sideStart;
      // These are the dot products of the closest-points solution for two lines. The denominator
      // a*e - b*b falls to 0 when the edge and the side are parallel, and such pairs are skipped.
      const float a = direction.Dot(direction);
      const float e = sideDirection.Dot(sideDirection);
      const float b = direction.Dot(sideDirection);
      const Vec3 link = start - sideStart;
      const float c = direction.Dot(link);
      const float f = sideDirection.Dot(link);
      const float denominator = a * e - b * b;
      if (!(denominator > PHYSICS_DEPTH_TOLERANCE)) continue;
      const float s = ClosestParameter(b * f - c * e, denominator);
      const float u = ClosestParameter(a * f - b * c, denominator);
      // Only closest points strictly inside both the box edge and the rectangle side are kept.
      if (!(s > 0.0f && s < 1.0f && u > 0.0f && u < 1.0f)) continue;
      const Vec3 onBoxEdge = start + direction * s;
      const Vec3 onRectangleEdge = sideStart + sideDirection * u;
      // The rectangle point must be nearer the box centre than the box edge point, so only links
      // that point into the box are used.
      if (!(onRectangleEdge.DistanceSquared(centre) < onBoxEdge.DistanceSquared(centre))) continue;
      const float length = onBoxEdge.Distance(onRectangleEdge);
      // The first link found is always taken; after that only a shorter one replaces it, across
      // every edge and every side.
      if (recorded && !(length < push.depth)) continue;
      push.depth = length;
      // The box (self) moves along the link from its edge towards the rectangle edge, by the
      // link's length.
      push.other = (onBoxEdge - onRectangleEdge) / length;
      push.self = -push.other;
      recorded = true;
    }
  }
  return recorded;
}

// Box corners over the rectangle on both sides of it: the box moves through
// the plane by the smaller of the two heights.
bool BoxStraddlesPlane(const Vec3& centre, const Vec3& half, const PlaneFrame& plane, PairPush& push) {
  bool haveBelow = false;
  bool haveAbove = false;
  float below = 0.0f;
  float above = 0.0f;
  for (const Vec3& corner : BoxCorners(centre, half)) {
    const Vec3 offset = corner - plane.centre;
    // Only corners whose projection falls on the rectangle count, and corners within tolerance of
    // the plane count as neither above nor below.
    if (!plane.IsWithin(offset)) continue;
    const float height = plane.c1.Dot(offset);
    // "below" keeps the negative height nearest the plane, while "above" keeps the greatest
    // positive height.
    if (height < -PHYSICS_DEPTH_TOLERANCE && (!haveBelow || height > below)) {
      below = height;
      haveBelow = true;
    } else if (height > PHYSICS_DEPTH_TOLERANCE && (!haveAbove || height > above)) {
      above = height;
      haveAbove = true;
    }
  }
  if (!haveBelow || !haveAbove) return false;
  // The smaller magnitude wins and keeps its sign. For example, above 0.3 and below −0.1 give
  // depth −0.1, so with push.self = −c1 the box moves 0.1 along +c1 before the inverse-mass share;
  // above 0.2 and below −0.5 move it 0.2 along −c1.
  push.depth = std::fabs(above) <= std::fabs(below) ? above : below;
  push.other = plane.c1;
  push.self = -plane.c1;
  return true;
}

using PairTest = bool (*)(const Body&, const Body&, bool, PairPush&);

// The test of an ordered pair of shapes, or null when the pair never touches.
PairTest TestFor(BodyShape self, BodyShape other) {
  // Each pair has a test in one order only. TestPair also tries the reverse order, so box–sphere
  // is found as sphere–box, while plane first, point–point and point–plane never touch.
  switch (self) {
    case BODY_SHAPE_NONE:
      if (other == BODY_SHAPE_SPHERE) return &CollisionHandler::TestPointSphere;
      if (other == BODY_SHAPE_BOX) return &CollisionHandler::TestPointBox;
      return nullptr;
    case BODY_SHAPE_SPHERE:
      if (other == BODY_SHAPE_SPHERE) return &CollisionHandler::TestSphereSphere;
      if (other == BODY_SHAPE_BOX) return &CollisionHandler::TestSphereBox;
      if (other == BODY_SHAPE_PLANE) return &CollisionHandler::TestSpherePlane;
      return nullptr;
    case BODY_SHAPE_BOX:
      if (other == BODY_SHAPE_BOX) return &CollisionHandler::TestBoxBox;
      if (other == BODY_SHAPE_PLANE) return &CollisionHandler::TestBoxPlane;
      return nullptr;
    default:
      return nullptr;
  }
}

bool RunTest(const Body& self, const Body& other, bool resolve, PairPush& push) {
  const PairTest test = TestFor(self.mShape, other.mShape);
  // A pair with no test reports no contact.
  return test && test(self, other, resolve, push);
}

// When normalising gives the zero vector, the fallback is used, so a stored contact never has a
// zero push.
Vec3 DirectionOr(const Vec3& direction, const Vec3& fallback) {
  const Vec3 unit = direction.GetNormalised();
  return unit == Vec3{} ? fallback : unit;
}

}  // namespace

bool CollisionHandler::TestPointSphere(const Body& self, const Body& other, bool resolve, PairPush& push) {
  // The point is self with radius 0, so it touches only strictly inside the sphere.
  return SpheresOverlap(*self.mPosition, 0.0f, *other.mPosition, SphereRadiusOf(other), resolve, push);
}

bool CollisionHandler::TestSphereSphere(const Body& self, const Body& other, bool resolve, PairPush& push) {
  return SpheresOverlap(*self.mPosition, SphereRadiusOf(self), *other.mPosition, SphereRadiusOf(other), resolve,
                        push);
}

bool CollisionHandler::TestPointBox(const Body& self, const Body& other, bool resolve, PairPush& push) {
  return BoxesOverlap(*self.mPosition, {}, *other.mPosition, HalfExtentsOf(other), resolve, push);
}

bool CollisionHandler::TestBoxBox(const Body& self, const Body& other, bool resolve, PairPush& push) {
  return BoxesOverlap(*self.mPosition, HalfExtentsOf(self), *other.mPosition, HalfExtentsOf(other), resolve, push);
}

bool CollisionHandler::TestSphereBox(const Body& self, const Body& other, bool resolve, PairPush& push) {
  const Vec3& sphere = *self.mPosition;
  const float radius = SphereRadiusOf(self);
  const Vec3& centre = *other.mPosition;
  const Vec3 half = HalfExtentsOf(other);
  const Vec3 low = centre - half;
  const Vec3 high = centre + half;
  // This sums the squared distance from the sphere centre to the box over the axes where the
  // centre lies outside, so it is 0 when the centre is inside.
  float outsideSquared = 0.0f;
  for (unsigned axis = 0; axis < 3; ++axis) {
    if (sphere[axis] < low[axis]) outsideSquared += (sphere[axis] - low[axis]) * (sphere[axis] - low[axis]);
    if (sphere[axis] > high[axis]) outsideSquared += (sphere[axis] - high[axis]) * (sphere[axis] - high[axis]);
  }
  // Example: a box at the origin with half 1 and a sphere of radius 1 at (2.5, 0, 0) gives 2.25
  // and no contact; at (1.5, 0, 0) it gives 0.25 and touches.
  if (outsideSquared >= radius * radius) return false;
  if (!resolve) return true;

  const Vec3 offset = sphere - centre;
  Vec3 penetration;
  Vec3 closest;
  for (unsigned axis = 0; axis < 3; ++axis) {
    penetration[axis] = half[axis] - std::fabs(offset[axis]);
    // Per axis this clamps the centre onto the box. On an axis where the centre sits exactly on a
    // face, the offset's sign picks that face. For the sphere at (1.5, 0, 0), closest is (1, 0,
    // 0), so the depth is 1 − 0.5 = 0.5 and the push is +x.
    closest[axis] = penetration[axis] > 0.0f ? sphere[axis] : (offset[axis] >= 0.0f ? high[axis] : low[axis]);
  }
  const Vec3 fromSurface = sphere - closest;
  // When the centre is inside, closest equals the centre, so this branch runs, and its depth is
  // only the centre's distance to the face, with no radius added.
  if (fromSurface.LengthSquared() <= SPHERE_ON_BOX_SQUARED) {
    // The centre is inside the box or on it: out along the shallowest axis.
    const unsigned axis = MinimumPenetrationAxis(penetration);
    push.depth = penetration[axis];
    push.self = UnitAxis(axis, offset[axis] < 0.0f ? -1.0f : 1.0f);
  } else {
    const float distance = fromSurface.Length();
    push.depth = radius - distance;
    push.self = fromSurface / distance;
  }
  push.other = -push.self;
  return true;
}

// The resolve flag is ignored, so push is always filled on contact.
bool CollisionHandler::TestSpherePlane(const Body& self, const Body& other, bool, PairPush& push) {
  const Vec3& sphere = *self.mPosition;
  const float radius = SphereRadiusOf(self);
  const PlaneFrame plane(other);
  const Vec3 offset = sphere - plane.centre;
  // One-sided: a centre behind the plane or on it does not touch.
  const float height = plane.c1.Dot(offset);
  if (height > radius || height <= PHYSICS_DEPTH_TOLERANCE) return false;
  // Projecting the centre into the plane and clamping it into the rectangle gives the rectangle's
  // nearest point. Example: half 2 by 2, radius 1, height 0.5, 1 along c0 gives depth 0.5 and
  // moves the sphere along +c1; at 3 along c0 the distance squared is 1.25 and there is no
  // contact.
  const Vec3 inPlane = offset - plane.c1 * height;
  const float u = ClampSymmetric(plane.c0.Dot(inPlane), plane.d0);
  const float w = ClampSymmetric(plane.c2.Dot(inPlane), plane.d1);
  const Vec3 closest = plane.centre + plane.c0 * u + plane.c2 * w;
  const Vec3 toClosest = closest - sphere;
  if (toClosest.LengthSquared() > radius * radius) return false;
  push.depth = radius - toClosest.Length();
  push.other = toClosest.GetNormalised();
  push.self = -push.other;
  return true;
}

bool CollisionHandler::TestBoxPlane(const Body& self, const Body& other, bool, PairPush& push) {
  const Vec3& centre = *self.mPosition;
  const Vec3 half = HalfExtentsOf(self);
  const PlaneFrame plane(other);
  // The three tests run in this order and the first to succeed decides; the box is treated as
  // axis-aligned while the rectangle may be rotated.
  return BoxHoldsPlaneCorner(centre, half, plane, push) || BoxEdgeCutsPlane(centre, half, plane, push) ||
         BoxStraddlesPlane(centre, half, plane, push);
}

void CollisionHandler::NarrowPhase() {
  // Contacts are rebuilt from scratch on each call, one test per broad-phase pair.
  mContacts.clear();
  for (const BodyPair& pair : mPairs) TestPair(pair.querying, pair.found);
}

void CollisionHandler::TestPair(Body* first, Body* second) {
  // A body whose Transform went away keeps no position to test against.
  if (!first->HasPosition() || !second->HasPosition()) return;
  if (first->IsInCurrentContacts(second)) return;  // handled earlier in this step
  // Pairs whose bounding spheres are apart are skipped before any shape test.
  const float reach = first->mBoundingRadius + second->mBoundingRadius;
  if (first->mPosition->DistanceSquared(*second->mPosition) > reach * reach) return;
  // When either body declines resolution, touching is still recorded in both bodies' contact lists
  // but no Contact is stored.
  const bool resolve = first->mResolution && second->mResolution;
  PairPush push;
  bool swapped = false;
  bool touching = RunTest(*first, *second, resolve, push);
  if (!touching) {
    // The reverse order swaps the roles, so after it push.self belongs to the second body; the
    // swapped flag maps it back.
    touching = RunTest(*second, *first, resolve, push);
    swapped = true;
  }
  if (!touching) return;
  first->AddContact(second);
  second->AddContact(first);
  // The magnitude is tested, so negative depths from BoxStraddlesPlane are stored with their sign.
  if (!resolve || !(std::fabs(push.depth) > PHYSICS_DEPTH_TOLERANCE)) return;
  const Vec3& pushFirst = swapped ? push.other : push.self;
  const Vec3& pushSecond = swapped ? push.self : push.other;
  mContacts.push_back({first, second, DirectionOr(pushFirst, {0.0f, 0.0f, 1.0f}),
                       DirectionOr(pushSecond, {0.0f, 0.0f, -1.0f}), push.depth});
}

}  // namespace tvk
