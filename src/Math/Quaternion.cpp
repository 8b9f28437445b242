#include "Math/Quaternion.h"

#include <cfloat>
#include <cmath>
#include <mutex>

#include "mrl/LogManager.h"
#include "mrl/LogOnce.h"

namespace tvk {

namespace {

// Raised onto a look direction that equals the up vector, so that the two
// still span a plane.
constexpr float kLookAtNudge = 0.00048828125f;  // 2^-11

// Below this difference from 1 the cosine of two quaternions is too close to
// an angle of 0 for sin θ to divide by; slerp falls back to a straight line.
constexpr float kSlerpLinearThreshold = 1e-5f;

bool IsTooShortToNormalise(float length) { return !(length > FLT_EPSILON); }

// A degenerate value met every frame (a transform's zero orientation) is
// logged once. A quaternion has no owner to name: the subject is the
// address of the value the caller holds, which for a member is its object.
// Temporaries reuse stack addresses; the record starts over when it grows
// past kMaxRemembered, so it stays small whatever comes and goes.
constexpr size_t kMaxRemembered = 256;

std::mutex sWarningsMutex;
mrl::LogOnce sWarnings;

bool FirstWarning(const void* subject, std::string_view cause) {
  const std::lock_guard lock(sWarningsMutex);
  if (sWarnings.Size() >= kMaxRemembered) sWarnings.ClearAll();
  return sWarnings.First(subject, cause);
}

// A world axis that is as far from parallel to the direction as any can be,
// to stand in for an up vector that gives no plane with it.
mrl::Vector3f LeastAlignedAxis(const mrl::Vector3f& direction) {
  const float ax = std::fabs(direction.x);
  const float ay = std::fabs(direction.y);
  const float az = std::fabs(direction.z);
  if (ax <= ay && ax <= az) return {1.0f, 0.0f, 0.0f};
  if (ay <= az) return {0.0f, 1.0f, 0.0f};
  return {0.0f, 0.0f, 1.0f};
}

}  // namespace

Quaternion Quaternion::Multiply(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,  //
          a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,  //
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,  //
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quaternion Quaternion::CreateFromMatrix(const mrl::Matrix4& m) {
  Quaternion result;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    result.w = s * 0.5f;
    s = 0.5f / s;
    result.x = (m[1][2] - m[2][1]) * s;
    result.y = (m[2][0] - m[0][2]) * s;
    result.z = (m[0][1] - m[1][0]) * s;
    return result;
  }
  // The largest diagonal element picks the component that is computed from
  // the square root, so that the divisor below is at least 1.
  unsigned i = 0;
  if (m[1][1] > m[0][0]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  const unsigned j = (i + 1) % 3;
  const unsigned k = (j + 1) % 3;
  float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
  float* vector[3] = {&result.x, &result.y, &result.z};
  *vector[i] = s * 0.5f;
  s = 0.5f / s;
  result.w = (m[j][k] - m[k][j]) * s;
  *vector[j] = (m[i][j] + m[j][i]) * s;
  *vector[k] = (m[i][k] + m[k][i]) * s;
  return result;
}

void Quaternion::ForgetWarnings() {
  const std::lock_guard lock(sWarningsMutex);
  sWarnings.ClearAll();
}

Quaternion Quaternion::CreateFromAngleAxis(float radians, const mrl::Vector3f& axis) {
  const float half = radians * 0.5f;
  const float sine = std::sin(half);
  return {std::cos(half), axis.x * sine, axis.y * sine, axis.z * sine};
}

Quaternion Quaternion::CreateFromAxes(const mrl::Vector3f& a, const mrl::Vector3f& b, const mrl::Vector3f& c) {
  const mrl::Matrix4 rows = mrl::Matrix4::FromRows({a.x, a.y, a.z, 0.0f}, {b.x, b.y, b.z, 0.0f},
                                                   {c.x, c.y, c.z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
  return CreateFromMatrix(rows);
}

Quaternion Quaternion::CreateLookAt(const mrl::Vector3f& eye, const mrl::Vector3f& target, const mrl::Vector3f& up) {
  mrl::Vector3f back = (eye - target).GetNormalised();
  if (back.LengthSquared() == 0.0f) {
    if (FirstWarning(&eye, "eye on target"))
      MRL_LOG(mrl::LOG_WARNING) << "Look-at with the eye on the target has no direction; the identity is used.";
    return IDENTITY;
  }
  if (back == up) back.z += kLookAtNudge;

  mrl::Vector3f right = up.Cross(back);
  if (right.LengthSquared() == 0.0f) {
    // The up vector lies along the view direction (or is zero): any other up
    // still gives the right view direction, only the roll is chosen here.
    if (FirstWarning(&eye, "up along view"))
      MRL_LOG(mrl::LOG_WARNING) << "Look-at with an up vector along the view direction; another up is used.";
    right = LeastAlignedAxis(back).Cross(back);
  }
  right.Normalise();
  const mrl::Vector3f trueUp = back.Cross(right).GetNormalised();

  const mrl::Matrix4 frame =
      mrl::Matrix4::FromRows({right.x, right.y, right.z, 0.0f}, {trueUp.x, trueUp.y, trueUp.z, 0.0f},
                             {back.x, back.y, back.z, 0.0f}, {eye.x, eye.y, eye.z, 1.0f});
  return CreateFromMatrix(frame);
}

Quaternion Quaternion::Slerp(float t, const Quaternion& a, const Quaternion& b) {
  float cosine = a.Dot(b);
  float sign = 1.0f;
  if (cosine < 0.0f) {
    cosine = -cosine;
    sign = -1.0f;
  }
  float weightA = 1.0f - t;
  float weightB = t;
  if (1.0f - cosine > kSlerpLinearThreshold) {
    const float theta = std::acos(cosine);
    const float sine = std::sin(theta);
    weightA = std::sin((1.0f - t) * theta) / sine;
    weightB = std::sin(t * theta) / sine;
  }
  return a * weightA + b * (weightB * sign);
}

Quaternion Quaternion::Nlerp(const Quaternion& a, const Quaternion& b, float t) {
  const float weightB = a.Dot(b) >= 0.0f ? t : -t;
  return (a * (1.0f - t) + b * weightB).GetNormalised();
}

mrl::Matrix4 Quaternion::CreateMatrix() const {
  if (LengthSquared() == 0.0f) {
    if (FirstWarning(this, "zero matrix"))
      MRL_LOG(mrl::LOG_WARNING) << "A zero quaternion has no rotation; the identity matrix is used.";
    return mrl::Matrix4::IDENTITY;
  }
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  return mrl::Matrix4::FromRows({1.0f - 2.0f * (yy + zz), 2.0f * xy + 2.0f * wz, 2.0f * xz - 2.0f * wy, 0.0f},
                                {2.0f * xy - 2.0f * wz, 1.0f - 2.0f * (xx + zz), 2.0f * yz + 2.0f * wx, 0.0f},
                                {2.0f * xz + 2.0f * wy, 2.0f * yz - 2.0f * wx, 1.0f - 2.0f * (xx + yy), 0.0f},
                                {0.0f, 0.0f, 0.0f, 1.0f});
}

float Quaternion::Length() const { return std::sqrt(LengthSquared()); }

void Quaternion::Normalise() {
  const float length = Length();
  if (IsTooShortToNormalise(length)) {
    if (FirstWarning(this, "normalise"))
      MRL_LOG(mrl::LOG_WARNING) << "A quaternion of length " << length << " cannot be normalised; it is kept.";
    return;
  }
  *this = {w / length, x / length, y / length, z / length};
}

Quaternion Quaternion::GetNormalised() const {
  const float length = Length();
  if (IsTooShortToNormalise(length)) {
    if (FirstWarning(this, "normalised copy"))
      MRL_LOG(mrl::LOG_WARNING) << "A quaternion of length " << length
                                << " cannot be normalised; the identity is used.";
    return IDENTITY;
  }
  return {w / length, x / length, y / length, z / length};
}

mrl::Vector3f Quaternion::Rotate(const mrl::Vector3f& v) const {
  const mrl::Vector3f u{x, y, z};
  return u * (2.0f * u.Dot(v)) + v * (w * w - u.Dot(u)) + u.Cross(v) * (2.0f * w);
}

}  // namespace tvk
