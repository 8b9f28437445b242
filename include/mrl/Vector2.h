/*
 * A small value type over any element type, with component-wise arithmetic, scaling by a scalar on
 * either side, dot product and length. Float and int aliases are provided.
 */
#pragma once
#include <cmath>

#include "mrl/Assert.h"

namespace mrl {

// A 2-component vector; x and y are read and written directly.
template <typename T>
struct Vector2 {
  T x{};
  T y{};

  constexpr Vector2() = default;
  constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

  // index 0 is x, 1 is y; another index is reported and gives x.
  T& operator[](unsigned index) {
    MRL_ASSERT(index < 2);
    // A reference is returned, so v[i] = value writes into the vector.
    return index == 1 ? y : x;
  }
  const T& operator[](unsigned index) const {
    MRL_ASSERT(index < 2);
    return index == 1 ? y : x;
  }

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
  // Compound forms reuse the binary operators, so the two stay in step.
  constexpr Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
  constexpr Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
  constexpr Vector2& operator*=(T s) { return *this = *this * s; }
  constexpr Vector2& operator/=(T s) { return *this = *this / s; }
  constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

  constexpr T Dot(const Vector2& o) const { return x * o.x + y * o.y; }
  constexpr T LengthSquared() const { return x * x + y * y; }
  // For Vector2i the cast truncates the root: (1,1) gives sqrt(2), about 1.414, and then 1.
  T Length() const { return static_cast<T>(std::sqrt(LengthSquared())); }

  // Scales to unit length in place; a zero vector stays zero.
  void Normalise() {
    // For (3.0f, 4.0f) the length is 5, so the vector becomes (0.6, 0.8).
    const T length = Length();
    if (length > T(0)) {
      x /= length;
      y /= length;
    }
  }
  Vector2 GetNormalised() const {
    Vector2 copy = *this;
    copy.Normalise();
    return copy;
  }
};

// Lets the scalar come first, as in 2.0f * v. T is deduced from both arguments, so the scalar's
// type must match the element type exactly.
template <typename T>
constexpr Vector2<T> operator*(T s, const Vector2<T>& v) {
  return v * s;
}

using Vector2f = Vector2<float>;
using Vector2i = Vector2<int>;

}  // namespace mrl
