#pragma once
#include <cmath>

#include "mrl/Assert.h"

namespace mrl {

// A 3-component vector; x, y and z are read and written directly.
template <typename T>
struct Vector3 {
  T x{};
  T y{};
  T z{};

  constexpr Vector3() = default;
  constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

  // index 0 is x, 1 is y, 2 is z; another index is reported and gives x.
  T& operator[](unsigned index) {
    MRL_ASSERT(index < 3);
    return index == 1 ? y : index == 2 ? z : x;
  }
  const T& operator[](unsigned index) const {
    MRL_ASSERT(index < 3);
    return index == 1 ? y : index == 2 ? z : x;
  }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(T s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(T s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
  constexpr Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
  constexpr Vector3& operator*=(T s) { return *this = *this * s; }
  constexpr Vector3& operator/=(T s) { return *this = *this / s; }
  constexpr bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vector3& o) const { return !(*this == o); }

  constexpr T Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr Vector3 Cross(const Vector3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr T LengthSquared() const { return x * x + y * y + z * z; }
  T Length() const { return static_cast<T>(std::sqrt(LengthSquared())); }
  constexpr T DistanceSquared(const Vector3& o) const { return (*this - o).LengthSquared(); }
  T Distance(const Vector3& o) const { return (*this - o).Length(); }

  // Scales to unit length in place; a zero vector stays zero, so a direction
  // that cannot be found gives no movement rather than NaNs.
  void Normalise() {
    const T length = Length();
    if (length > T(0)) {
      x /= length;
      y /= length;
      z /= length;
    }
  }
  Vector3 GetNormalised() const {
    Vector3 copy = *this;
    copy.Normalise();
    return copy;
  }
};

template <typename T>
constexpr Vector3<T> operator*(T s, const Vector3<T>& v) {
  return v * s;
}

using Vector3f = Vector3<float>;

}  // namespace mrl
