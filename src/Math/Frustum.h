#pragma once
// The viewing volume of a perspective projection: a truncated pyramid given
// by a near and a far distance, a vertical field of view in degrees and an
// aspect ratio (width over height), looking down −Z.
//
// SetPerspective computes the sizes and the corners in view space; Update
// places the frustum with a world matrix and computes the world corners and
// planes, which the intersection tests read. A frustum must be placed before
// it is tested.
#include <array>
#include <optional>
#include <utility>

#include "Math/BoundingBox.h"
#include "mrl/FileInfo.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "mrl/Vector4.h"

namespace vlm::xml {
class Node;
}

namespace tvk {

class Frustum {
 public:
  // A plane (a, b, c, d): (a, b, c) is the unit normal pointing out of the
  // volume; p is inside when a·px + b·py + c·pz + d ≤ 0.
  using Plane = mrl::Vector4<mrl::Real>;
  // Corner index pairs (from, to) of the twelve edges of the corner box.
  using Edge = std::pair<unsigned, unsigned>;

  enum PlaneIndex : unsigned { kNear, kFar, kLeft, kRight, kTop, kBottom };

  static constexpr std::array<Edge, 12> sEdges{{{3, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 7}, {0, 4},
                                                 {1, 5}, {2, 6}, {7, 4}, {4, 5}, {5, 6}, {6, 7}}};

  // Near 0.0001, far 1, field of view 45, aspect 1; corners, planes and
  // sizes stay zero until SetPerspective or a deserialisation.
  Frustum() = default;
  Frustum(mrl::Real nearPlane, mrl::Real farPlane, mrl::Real fov, mrl::Real aspectRatio);

  // Stores the parameters and recomputes the sizes and the view-space corners.
  void SetPerspective(mrl::Real nearPlane, mrl::Real farPlane, mrl::Real fov, mrl::Real aspectRatio);

  // The projection of the frustum's own parameters, or of the given ones
  // (the matrix of gluPerspective in OpenGL's element order). Parameters
  // that give no projection give the identity.
  mrl::Matrix4 CreatePerspectiveMatrix() const;
  static mrl::Matrix4 CreatePerspectiveMatrix(mrl::Real fov, mrl::Real nearPlane, mrl::Real farPlane,
                                              mrl::Real aspectRatio);
  // The same without the fallback and its log line: nothing when the
  // parameters give no projection. For a caller that logs once per object.
  std::optional<mrl::Matrix4> TryPerspectiveMatrix() const;
  static std::optional<mrl::Matrix4> TryPerspectiveMatrix(mrl::Real fov, mrl::Real nearPlane, mrl::Real farPlane,
                                                          mrl::Real aspectRatio);

  // Places the frustum: rows 0 to 2 of the world matrix are its right, up
  // and back axes, row 3 its position.
  void Update(const mrl::Matrix4& world);

  // False when the box lies wholly outside one plane; a box that grazes a
  // plane from outside by up to 2^-11 still counts as intersecting.
  bool IntersectsBox(const BoundingBox& box) const;
  // False when the sphere lies wholly outside one plane.
  bool IntersectsSphere(const mrl::Vector3f& centre, mrl::Real radius) const;
  // Separating-axis test of the two placed volumes.
  bool IntersectsFrustum(const Frustum& other) const;

  // The members "FOV", "NearPlane", "FarPlane" and "AspectRatio" (a float
  // kept in an element named "Vector3", as stored files have it).
  void Serialise(vlm::xml::Node* node) const;
  // A file holding one element "Frustum" with the members.
  void Serialise(const mrl::FileInfo& file) const;
  // Reads the members present and recomputes the perspective.
  void Deserialise(const vlm::xml::Node* node);
  void Deserialise(const mrl::FileInfo& file);

  std::array<mrl::Vector3f, 8> mLocalCorners{};  // far rectangle 0 to 3, near 4 to 7
  std::array<mrl::Vector3f, 8> mWorldCorners{};  // near rectangle 0 to 3, far 4 to 7
  std::array<Plane, 6> mPlanes{};                // near, far, left, right, top, bottom
  mrl::Real mFarWidth = 0;
  mrl::Real mFarHeight = 0;
  mrl::Real mNearWidth = 0;
  mrl::Real mNearHeight = 0;
  mrl::Real mNearPlane = 0.0001f;
  mrl::Real mFarPlane = 1.0f;
  mrl::Real mFOV = 45.0f;
  mrl::Real mAspectRatio = 1.0f;
};

}  // namespace tvk
