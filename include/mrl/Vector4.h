/*
 * Four-component value vector with component-wise arithmetic, a four-term dot product and
 * normalisation. The compound operators assign through the binary ones, and the length is the
 * square root of the vector's dot product with itself.
 */
#pragma once
#include <cmath>

#include "mrl/Assert.h"
#include "mrl/Vector3.h"

namespace mrl {

// A 4-component vector; x, y, z and w are read and written directly.
template <typename T>
struct Vector4 {
  T x{};
  T y{};
  T z{};
  T w{};

  constexpr Vector4() = default;
  constexpr Vector4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(const Vector3<T>& v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  // index 0 to 3 is x, y, z, w; another index is reported and gives x.
  T& operator[](unsigned index) {
    MRL_ASSERT(index < 4);
    return index == 1 ? y : index == 2 ? z : index == 3 ? w : x;
  }
  const T& operator[](unsigned index) const {
    MRL_ASSERT(index < 4);
    return index == 1 ? y : index == 2 ? z : index == 3 ? w : x;
  }

  constexpr Vector3<T> GetXYZ() const { return {x, y, z}; }

  constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vector4 operator/(T s) const { return {x / s, y / s, z / s, w / s}; }
  // Each compound operator assigns the result of its binary form to the whole vector, so the two
  // forms cannot drift apart.
  constexpr Vector4& operator+=(const Vector4& o) { return *this = *this + o; }
  constexpr Vector4& operator-=(const Vector4& o) { return *this = *this - o; }
  constexpr Vector4& operator*=(T s) { return *this = *this * s; }
  constexpr Vector4& operator/=(T s) { return *this = *this / s; }
  constexpr bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  constexpr bool operator!=(const Vector4& o) const { return !(*this == o); }

  constexpr T Dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  constexpr T LengthSquared() const { return Dot(*this); }
  // For an integer T, the double square root is truncated back to T: (1,1,1,1) gives sqrt(4) = 2,
  // but (1,1,0,0) gives sqrt(2), truncated to 1.
  T Length() const { return static_cast<T>(std::sqrt(LengthSquared())); }

  // Scales to unit length in place; a zero vector stays zero.
  void Normalise() {
    // The length is read once before any division, so every component is divided by the same
    // value; recomputing it after x changed would skew y, z and w.
    const T length = Length();
    if (length > T(0)) {
      x /= length;
      y /= length;
      z /= length;
      w /= length;
    }
  }
  Vector4 GetNormalised() const {
    Vector4 copy = *this;
    copy.Normalise();
    return copy;
  }
};

// Lets the scalar come first, as in 2.0f * v. T is deduced from both arguments, so the scalar's
// type must match exactly and 2 * Vector4f does not compile.
template <typename T>
constexpr Vector4<T> operator*(T s, const Vector4<T>& v) {
  return v * s;
}

using Vector4f = Vector4<float>;

}  // namespace mrl
