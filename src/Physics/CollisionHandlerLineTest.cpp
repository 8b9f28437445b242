// The collision handler's segment query.
#include <cmath>
#include <optional>

#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsTolerances.h"

namespace tvk {
namespace {

using Vec3 = mrl::Vector3<float>;

struct LineHit {
  Vec3 point;
  Vec3 normal;
};

// direction divides by length, so a segment of zero length gives a direction that is not finite;
// IsLineCollide rejects such short segments before it builds one.
struct Segment {
  Vec3 start;
  Vec3 end;
  Vec3 delta;
  float length;
  Vec3 direction;

  Segment(const Vec3& from, const Vec3& to)
      : start(from), end(to), delta(to - from), length(delta.Length()), direction(delta / length) {}

  // Whether a parameter (0 at start, 1 at end) lies on the segment, within
  // the tolerance at both ends.
  static bool IsOnSegment(float parameter) {
    // The tolerance lets a hit at or just past either end count despite rounding.
    return parameter >= -PHYSICS_DEPTH_TOLERANCE && parameter <= 1.0f + PHYSICS_DEPTH_TOLERANCE;
  }
};

// Where the segment enters the sphere. Only an entry point between start and
// end counts: a sphere behind the start or past the end does not block it.
std::optional<LineHit> HitSphere(const Segment& segment, const Vec3& centre, float radius) {
  const float radiusSquared = radius * radius;
  // A segment that starts inside the sphere and leaves it counts as no hit.
  if (centre.DistanceSquared(segment.start) <= radiusSquared) return std::nullopt;  // starts inside
  const float along = segment.direction.Dot(centre - segment.start);
  // along is the distance from the start to the point nearest the centre; a centre almost abreast
  // of the start is rejected. A sphere behind the start gives a negative entry, which IsOnSegment
  // rejects.
  if (std::fabs(along) <= PHYSICS_DEPTH_TOLERANCE) return std::nullopt;
  const Vec3 nearest = segment.start + segment.direction * along;
  const float missSquared = nearest.DistanceSquared(centre);
  if (missSquared > radiusSquared) return std::nullopt;
  // Example: along 5, centre on the line (miss 0) and radius 2 give entry 3; on a segment of
  // length 10 that is parameter 0.3, so it is a hit.
  const float entry = along - std::sqrt(radiusSquared - missSquared);
  if (!Segment::IsOnSegment(entry / segment.length)) return std::nullopt;
  const Vec3 point = segment.start + segment.direction * entry;
  // The normal points from the centre out through the entry point.
  return LineHit{point, (point - centre).GetNormalised()};
}

// The nearest face of the box that the segment crosses from outside; each
// axis offers at most the face turned towards the start.
std::optional<LineHit> HitBox(const Segment& segment, const Vec3& centre, const Vec3& half) {
  const Vec3 low = centre - half;
  const Vec3 high = centre + half;
  std::optional<LineHit> nearest;
  for (unsigned axis = 0; axis < 3; ++axis) {
    float face = 0.0f;
    float side = 0.0f;
    // The start must lie outside a face by the tolerance. An axis where the start lies between the
    // faces offers no face.
    if (segment.start[axis] >= high[axis] + PHYSICS_DEPTH_TOLERANCE) {
      face = high[axis];
      side = 1.0f;
    } else if (segment.start[axis] <= low[axis] - PHYSICS_DEPTH_TOLERANCE) {
      face = low[axis];
      side = -1.0f;
    } else {
      continue;
    }
    // A segment parallel to this axis's faces never crosses them, and the division below needs a
    // nonzero delta.
    if (std::fabs(segment.delta[axis]) <= PHYSICS_DEPTH_TOLERANCE) continue;
    const float parameter = (face - segment.start[axis]) / segment.delta[axis];
    if (!Segment::IsOnSegment(parameter)) continue;
    const Vec3 point = segment.start + segment.delta * parameter;
    bool onFace = true;
    for (unsigned other = 0; other < 3; ++other) {
      // The crossing must lie within the box's extent on the other two axes, with no tolerance.
      if (other != axis && (point[other] < low[other] || point[other] > high[other])) onFace = false;
    }
    if (!onFace) continue;
    // Strictly nearer replaces the stored hit; on a tie the earlier axis wins.
    if (nearest && !(point.DistanceSquared(segment.start) < nearest->point.DistanceSquared(segment.start))) continue;
    Vec3 normal;
    normal[axis] = side;
    nearest = LineHit{point, normal};
  }
  return nearest;
}

std::optional<LineHit> HitBody(const Segment& segment, const Body& body) {
  // Only spheres and boxes can be hit, each tested at its current position.
  if (body.mShape == BODY_SHAPE_SPHERE) return HitSphere(segment, *body.mPosition, body.GetSphereRadius());
  if (body.mShape == BODY_SHAPE_BOX) return HitBox(segment, *body.mPosition, body.GetHalfBoxDimensions());
  return std::nullopt;  // points and planes are never hit
}

}  // namespace

bool CollisionHandler::IsLineCollide(const Vec3& start, const Vec3& end, Vec3& hit, Vec3& normal, mrl::Uint32 mask,
                                     const Body* ignore) const {
  // Without a grid, or for a segment shorter than the tolerance, the result is false and hit and
  // normal are left untouched. This also keeps Segment from dividing by zero.
  if (!mGrid || start.DistanceSquared(end) < PHYSICS_SQUARED_LENGTH_TOLERANCE) return false;
  const Vec3 middle = (start + end) * 0.5f;
  // The cells under the segment's bounding rectangle in x and z; y plays no part in choosing
  // cells.
  const CellRange range = CellRange::Around(GetGeometry(), middle.x, middle.z, std::fabs(end.x - start.x) * 0.5f,
                                            std::fabs(end.z - start.z) * 0.5f);
  mLineCandidates.clear();
  // The member working sets are cleared rather than rebuilt, so their memory is reused from call
  // to call.
  mLineCandidatesSeen.clear();
  mGrid->ForEachCell(range, [this, mask, ignore](const GridCell& cell) {
    cell.ForEach([this, mask, ignore](const CellEntry& entry) {
      const Body* body = entry.body;
      // The filters read the body's live flag and masks, not the copies in the cell entry.
      if (!body->mCollision || (body->mCollideBits & mask) == 0 || body == ignore || !body->HasPosition()) return;
      // The seen set drops bodies filed in several cells; candidates keep the order in which they
      // were first found.
      if (mLineCandidatesSeen.insert(body).second) mLineCandidates.push_back(body);
    });
  });

  const Segment segment(start, end);
  std::optional<LineHit> accepted;
  for (const Body* body : mLineCandidates) {
    const std::optional<LineHit> candidate = HitBody(segment, *body);
    if (!candidate) continue;
    // Strictly nearer replaces the accepted hit; on a tie the earlier candidate wins.
    if (accepted && !(candidate->point.DistanceSquared(start) < accepted->point.DistanceSquared(start))) continue;
    accepted = candidate;
  }
  if (!accepted) return false;
  hit = accepted->point;
  normal = accepted->normal;
  return true;
}

}  // namespace tvk
