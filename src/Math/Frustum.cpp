/*
 * Builds a perspective viewing volume from its parameters, places it in the world, tests boxes,
 * spheres and other frustums against it, and saves its parameters as XML. SetPerspective derives
 * the view-space sizes and corners. Update turns a world matrix into world corners and six outward
 * planes, and every intersection test reads those, so parameters changed without a later Update
 * leave the tests on the old placement. Projection matrices come from the stored parameters alone
 * and fall back to the identity when a parameter makes them non-finite. Deserialising reruns
 * SetPerspective but not Update.
 */
#include "Math/Frustum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mrl/LogManager.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Node.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {

namespace XT = vlm::XMLTools;

// π/180: a 90 degree field of view becomes about 1.5708 radians.
constexpr mrl::Real kDegreesToRadians = 0.017453292f;
// How far outside a plane a box may reach and still count as seen, so that
// boxes touching the volume are not lost to rounding.
constexpr mrl::Real kBoxTolerance = 0.00048828125f;  // 2^-11
// Cross products of edges shorter than this are parallel edges: their axis
// was already tried.
constexpr mrl::Real kMinimumAxisLengthSquared = 0.001f;
constexpr const char* kFileRootName = "Frustum";
constexpr const char* kAspectRatioElementName = "Vector3";

// The plane through the point with the normal, normalised.
Frustum::Plane PlaneThrough(mrl::Vector3f normal, const mrl::Vector3f& point) {
  normal.Normalise();
  // d is chosen so that the point itself gives n·p + d = 0; points on the normal's side give
  // positive values.
  return {normal, -normal.Dot(point)};
}

// The signed distance of the point from the plane, positive outside. A plane
// without a normal (a frustum of zero near distance has such side planes)
// separates nothing.
mrl::Real DistanceOutside(const Frustum::Plane& plane, const mrl::Vector3f& point) {
  const mrl::Vector3f normal{plane.x, plane.y, plane.z};
  const mrl::Real length = normal.Length();
  // Negative infinity never exceeds a tolerance or a radius, so such a plane never rejects a box
  // or a sphere.
  if (length == 0) return -std::numeric_limits<mrl::Real>::infinity();
  // Dividing by the length keeps the result in world units even when the normal is not of unit
  // length.
  return (normal.Dot(point) + plane.w) / length;
}

// Parameters that give a volume without depth, height or width.
bool IsDegenerate(mrl::Real nearPlane, mrl::Real farPlane, mrl::Real fov, mrl::Real aspectRatio) {
  // Only exact equality counts; SetPerspective warns about such parameters but still computes with
  // them.
  return nearPlane == farPlane || fov == 0 || aspectRatio == 0;
}

// Any NaN or infinite element makes the projection unusable.
bool IsFinite(const mrl::Matrix4& matrix) {
  for (const auto& row : matrix.m) {
    for (const mrl::Real value : row) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}

// Starts empty with its bounds reversed, so the first projected value sets both ends.
struct Interval {
  mrl::Real min = std::numeric_limits<mrl::Real>::max();
  mrl::Real max = std::numeric_limits<mrl::Real>::lowest();
};

// The axis need not be of unit length: both volumes are projected onto the same axis, so only the
// order of the values matters.
Interval Project(const std::array<mrl::Vector3f, 8>& corners, const mrl::Vector3f& axis) {
  Interval interval;
  for (const mrl::Vector3f& corner : corners) {
    const mrl::Real value = axis.Dot(corner);
    interval.min = std::min(interval.min, value);
    interval.max = std::max(interval.max, value);
  }
  return interval;
}

bool SeparatedAlong(const Frustum& a, const Frustum& b, const mrl::Vector3f& axis) {
  const Interval ia = Project(a.mWorldCorners, axis);
  const Interval ib = Project(b.mWorldCorners, axis);
  // Intervals that merely touch count as overlapping, so volumes that touch are not separated.
  return ia.max < ib.min || ib.max < ia.min;
}

mrl::Vector3f PlaneNormal(const Frustum& frustum, unsigned plane) {
  const Frustum::Plane& p = frustum.mPlanes[plane];
  return {p.x, p.y, p.z};
}

mrl::Vector3f EdgeDirection(const Frustum& frustum, unsigned edge) {
  const Frustum::Edge& e = Frustum::sEdges[edge];
  return frustum.mWorldCorners[e.second] - frustum.mWorldCorners[e.first];
}

// The far plane faces the near plane's way, and edges 1 and 2 run like edges
// 3 and 0 (8 to 11 like 0 to 3 or 4 to 7): their axes add nothing.
constexpr unsigned kAxisPlanes[] = {Frustum::kNear, Frustum::kLeft, Frustum::kRight, Frustum::kTop,
                                    Frustum::kBottom};
// Edges 0 and 3 give the near rectangle's two directions, and 4 to 7 are the four side edges from
// the near corners to the far ones; six by six gives 36 candidate axes.
constexpr unsigned kAxisEdges[] = {0, 3, 4, 5, 6, 7};

// Writes or reads the four members in their order; Member is called with
// (name, field, element name or null for the field's own type).
template <class Self, class Member>
void ForEachMember(Self& self, Member member) {
  // These names are the element names written and read; the lambdas' default third parameter gives
  // the three plain floats their own type name.
  member("FOV", self.mFOV);
  member("NearPlane", self.mNearPlane);
  member("FarPlane", self.mFarPlane);
  member("AspectRatio", self.mAspectRatio, kAspectRatioElementName);
}

void WriteMembers(const Frustum& frustum, vlm::xml::Element element) {
  const XT::MemberWriter writer{&frustum, element};
  ForEachMember(frustum, [&writer](const char* name, const mrl::Real& value,
                                   const char* typeName = XT::MemberTraits<mrl::Real>::sTypeName) {
    XT::SaveValue(writer, name, value, typeName);
  });
}

void ReadMembers(Frustum& frustum, const vlm::xml::Element& element) {
  const XT::MemberReader reader{&frustum, element};
  ForEachMember(frustum, [&reader](const char* name, mrl::Real& value,
                                   const char* typeName = XT::MemberTraits<mrl::Real>::sTypeName) {
    XT::LoadValue(reader, name, value, typeName);
  });
}

}  // namespace

// Only the view-space data is set here; world corners and planes stay zero until Update.
Frustum::Frustum(mrl::Real nearPlane, mrl::Real farPlane, mrl::Real fov, mrl::Real aspectRatio) {
  SetPerspective(nearPlane, farPlane, fov, aspectRatio);
}

void Frustum::SetPerspective(mrl::Real nearPlane, mrl::Real farPlane, mrl::Real fov, mrl::Real aspectRatio) {
  // A degenerate set is logged but still applied, so a field of view of 0, for example, gives zero
  // sizes.
  if (IsDegenerate(nearPlane, farPlane, fov, aspectRatio)) {
    MRL_LOG(mrl::LOG_WARNING) << "Degenerate frustum: near " << nearPlane << ", far " << farPlane
                              << ", field of view " << fov << ", aspect ratio " << aspectRatio << ".";
  }
  // extent is the height of the cross-section per unit of distance: a 90 degree field of view
  // gives 2, so a far plane at 100 with aspect 1.5 is 200 high and 300 wide.
  const mrl::Real extent = 2.0f * std::tan(fov * kDegreesToRadians / 2.0f);
  mFarHeight = extent * farPlane;
  mFarWidth = mFarHeight * aspectRatio;
  mNearHeight = extent * nearPlane;
  mNearWidth = mNearHeight * aspectRatio;

  // Corners wind from the bottom-left (−w/2, −h/2), then bottom-right, top-right and top-left, the
  // same order Update uses for the world corners.
  const auto rectangle = [this](unsigned first, mrl::Real width, mrl::Real height, mrl::Real z) {
    mLocalCorners[first + 0] = {-width / 2, -height / 2, z};
    mLocalCorners[first + 1] = {width / 2, -height / 2, z};
    mLocalCorners[first + 2] = {width / 2, height / 2, z};
    mLocalCorners[first + 3] = {-width / 2, height / 2, z};
  };
  // The far rectangle comes first in view space, the reverse of the world-corner order.
  rectangle(0, mFarWidth, mFarHeight, -farPlane);
  rectangle(4, mNearWidth, mNearHeight, -nearPlane);

  mNearPlane = nearPlane;
  mFarPlane = farPlane;
  mFOV = fov;
  mAspectRatio = aspectRatio;
}

mrl::Matrix4 Frustum::CreatePerspectiveMatrix() const {
  return CreatePerspectiveMatrix(mFOV, mNearPlane, mFarPlane, mAspectRatio);
}

// The static overloads take the field of view first, while SetPerspective and the constructor take
// it last.
mrl::Matrix4 Frustum::CreatePerspectiveMatrix(mrl::Real fov, mrl::Real nearPlane, mrl::Real farPlane,
                                              mrl::Real aspectRatio) {
  if (const std::optional<mrl::Matrix4> projection = TryPerspectiveMatrix(fov, nearPlane, farPlane, aspectRatio))
    return *projection;
  MRL_LOG(mrl::LOG_WARNING) << "No perspective for near " << nearPlane << ", far " << farPlane << ", field of view "
                            << fov << ", aspect ratio " << aspectRatio << "; the identity is used.";
  return mrl::Matrix4::IDENTITY;
}

std::optional<mrl::Matrix4> Frustum::TryPerspectiveMatrix() const {
  return TryPerspectiveMatrix(mFOV, mNearPlane, mFarPlane, mAspectRatio);
}

std::optional<mrl::Matrix4> Frustum::TryPerspectiveMatrix(mrl::Real fov, mrl::Real nearPlane, mrl::Real farPlane,
                                                          mrl::Real aspectRatio) {
  // f is the cotangent of half the field of view: 90 degrees gives f = 1, and with aspect 2
  // element [0][0] is 0.5.
  const mrl::Real f = 1.0f / std::tan(fov * kDegreesToRadians / 2.0f);
  mrl::Matrix4 projection;
  projection.m[0][0] = f / aspectRatio;
  projection.m[1][1] = f;
  // With near 1 and far 3, element [2][2] is −2 and element [3][2] is −3.
  projection.m[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  projection.m[2][3] = -1.0f;
  projection.m[3][2] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  // A zero field of view, aspect ratio or depth range makes some element infinite or NaN at this
  // point.
  if (!IsFinite(projection)) return std::nullopt;
  return projection;
}

void Frustum::Update(const mrl::Matrix4& world) {
  const mrl::Vector3f right = world.GetRow3(0);
  const mrl::Vector3f up = world.GetRow3(1);
  // Forward is the negated back axis, normalised so the near and far distances stay in world
  // units; right and up are used as given, so their lengths scale the rectangles' widths and
  // heights.
  const mrl::Vector3f forward = (-world.GetRow3(2)).GetNormalised();
  const mrl::Vector3f position = world.GetRow3(3);
  const mrl::Vector3f nearCentre = position + forward * mNearPlane;
  const mrl::Vector3f farCentre = position + forward * mFarPlane;

  const auto rectangle = [this, &right, &up](unsigned first, const mrl::Vector3f& centre, mrl::Real width,
                                             mrl::Real height) {
    const mrl::Vector3f halfRight = right * (width / 2);
    const mrl::Vector3f halfUp = up * (height / 2);
    mWorldCorners[first + 0] = centre - halfRight - halfUp;
    mWorldCorners[first + 1] = centre + halfRight - halfUp;
    mWorldCorners[first + 2] = centre + halfRight + halfUp;
    mWorldCorners[first + 3] = centre - halfRight + halfUp;
  };
  // World corners put the near rectangle at 0 to 3 and the far at 4 to 7, matching the corner
  // pairs in sEdges.
  rectangle(0, nearCentre, mNearWidth, mNearHeight);
  rectangle(4, farCentre, mFarWidth, mFarHeight);

  // The side planes pass through the eye and an edge of the near rectangle.
  const mrl::Vector3f toNear = forward * mNearPlane;
  const mrl::Vector3f halfWidth = right * (mNearWidth / 2);
  const mrl::Vector3f halfHeight = up * (mNearHeight / 2);
  // The near plane faces back toward the eye and the far plane faces forward, each passing through
  // its rectangle's centre.
  mPlanes[kNear] = PlaneThrough(-forward, nearCentre);
  mPlanes[kFar] = PlaneThrough(forward, farCentre);
  // With right +x, up +y and forward −z, the left normal before normalising is (−n, 0, w/2) for
  // near distance n and near width w, which leans outward to −x. A near distance of 0 makes all
  // four side normals zero.
  mPlanes[kLeft] = PlaneThrough(up.Cross(toNear - halfWidth), position);
  mPlanes[kRight] = PlaneThrough((toNear + halfWidth).Cross(up), position);
  mPlanes[kTop] = PlaneThrough(right.Cross(toNear + halfHeight), position);
  mPlanes[kBottom] = PlaneThrough((toNear - halfHeight).Cross(right), position);
}

bool Frustum::IntersectsBox(const BoundingBox& box) const {
  for (const Plane& plane : mPlanes) {
    // The corner deepest on the inner side of the plane.
    const mrl::Vector3f deepest{plane.x <= 0 ? box.mMax.x : box.mMin.x, plane.y <= 0 ? box.mMax.y : box.mMin.y,
                                plane.z <= 0 ? box.mMax.z : box.mMin.z};
    // If even this corner lies outside the plane, every corner does.
    if (DistanceOutside(plane, deepest) > kBoxTolerance) return false;
  }
  return true;
}

bool Frustum::IntersectsSphere(const mrl::Vector3f& centre, mrl::Real radius) const {
  for (const Plane& plane : mPlanes) {
    // A sphere whose centre lies outside by exactly its radius still counts as intersecting.
    if (DistanceOutside(plane, centre) > radius) return false;
  }
  return true;
}

bool Frustum::IntersectsFrustum(const Frustum& other) const {
  // Each frustum's five face normals are tried, which makes ten axes in all.
  for (const unsigned plane : kAxisPlanes) {
    if (SeparatedAlong(*this, other, PlaneNormal(*this, plane))) return false;
    if (SeparatedAlong(*this, other, PlaneNormal(other, plane))) return false;
  }
  for (const unsigned mine : kAxisEdges) {
    for (const unsigned theirs : kAxisEdges) {
      const mrl::Vector3f axis = EdgeDirection(*this, mine).Cross(EdgeDirection(other, theirs));
      // The threshold is on the unnormalised product, so it scales with the edge lengths.
      if (axis.LengthSquared() < kMinimumAxisLengthSquared) continue;
      if (SeparatedAlong(*this, other, axis)) return false;
    }
  }
  return true;
}

void Frustum::Serialise(vlm::xml::Node* node) const {
  // A null node writes nothing.
  if (node) WriteMembers(*this, node->ToElement());
}

void Frustum::Serialise(const mrl::FileInfo& file) const {
  XT::SaveToFile(kFileRootName, file.GetPath(), [this](vlm::xml::Element& root) { WriteMembers(*this, root); });
}

void Frustum::Deserialise(const vlm::xml::Node* node) {
  if (node) ReadMembers(*this, node->ToElement());
  // This runs even with a null node, so the sizes and view-space corners follow the members; world
  // corners and planes wait for the next Update.
  SetPerspective(mNearPlane, mFarPlane, mFOV, mAspectRatio);
}

void Frustum::Deserialise(const mrl::FileInfo& file) {
  XT::LoadFromFile(kFileRootName, file.GetPath(), [this](const vlm::xml::Element& root) { ReadMembers(*this, root); });
  // This runs whatever the load read, using the members as they then stand.
  SetPerspective(mNearPlane, mFarPlane, mFOV, mAspectRatio);
}

}  // namespace tvk
