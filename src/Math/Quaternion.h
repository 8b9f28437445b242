#pragma once
// The rotation type of the game: orientations of transforms and cameras, the
// keys of skeletal animations and the poses the animation controller blends.
//
// Four floats stored w first; the default value is the identity (1, 0, 0, 0).
// Angles are in radians. Matrices follow mrl::Matrix4: a rotation matrix
// holds the rotated X, Y and Z axes in rows 0 to 2.
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLMemberTraits.h"

namespace tvk {

class Quaternion {
 public:
  float w = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

  static const Quaternion IDENTITY;

  // The Hamilton product a ⊗ b: the rotation b followed by a when applied to
  // column vectors, matching mrl::Matrix4::Concatenate of their matrices.
  static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
  // The rotation held in the upper 3 × 3 of the matrix (rows are the axes).
  static Quaternion CreateFromMatrix(const mrl::Matrix4& matrix);
  // The axis is used as given; a unit axis gives a unit quaternion.
  static Quaternion CreateFromAngleAxis(float radians, const mrl::Vector3f& axis);
  // The rotation whose matrix has the rows a, b and c.
  static Quaternion CreateFromAxes(const mrl::Vector3f& a, const mrl::Vector3f& b, const mrl::Vector3f& c);
  // The orientation of something at eye whose negative Z axis points at
  // target, its Y axis as close to up as possible.
  static Quaternion CreateLookAt(const mrl::Vector3f& eye, const mrl::Vector3f& target, const mrl::Vector3f& up);
  // Spherical interpolation along the shorter arc; the result is not
  // normalised. t = 0 gives a, t = 1 gives b or −b.
  static Quaternion Slerp(float t, const Quaternion& a, const Quaternion& b);
  // Linear interpolation along the shorter arc, normalised.
  static Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t);

  // The rotation matrix, translation zero. A quaternion that is not of unit
  // length is used as it is (it scales and skews); a zero one gives the
  // identity.
  mrl::Matrix4 CreateMatrix() const;

  // Scales to unit length in place; a quaternion too short to have a
  // direction keeps its value.
  void Normalise();
  // A unit-length copy; a quaternion too short to have a direction gives the
  // identity.
  Quaternion GetNormalised() const;

  // The fallbacks above and CreateLookAt's log a warning once for each
  // value they meet (its address: a member's object, a look-at's eye), not
  // at every frame that value is used again. This starts the record over: a
  // level load reports its own values afresh.
  static void ForgetWarnings();

  // The vector turned by this rotation.
  mrl::Vector3f Rotate(const mrl::Vector3f& v) const;

  // this = this ⊗ other.
  void Concat(const Quaternion& other) { *this = Multiply(*this, other); }
  void Set(const Quaternion& other) { *this = other; }

  constexpr float Dot(const Quaternion& o) const { return w * o.w + x * o.x + y * o.y + z * o.z; }
  constexpr float LengthSquared() const { return Dot(*this); }
  float Length() const;

  constexpr Quaternion operator+(const Quaternion& o) const { return {w + o.w, x + o.x, y + o.y, z + o.z}; }
  constexpr Quaternion operator-(const Quaternion& o) const { return {w - o.w, x - o.x, y - o.y, z - o.z}; }
  constexpr Quaternion operator-() const { return {-w, -x, -y, -z}; }
  constexpr Quaternion operator*(float s) const { return {w * s, x * s, y * s, z * s}; }
  constexpr bool operator==(const Quaternion& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Quaternion& o) const { return !(*this == o); }
};

inline constexpr Quaternion Quaternion::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

}  // namespace tvk

// As a typed XML member: "Quaternion" with the "Float32" children X, Y, Z, W.
template <>
struct vlm::XMLTools::MemberTraits<tvk::Quaternion> : vlm::XMLTools::QuaternionMember<tvk::Quaternion> {};
