#pragma once
// Comparisons of quaternions, vectors and matrices within a tolerance; the
// log capture of the script tests catches the level-4 lines of degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "Math/GameMath.h"
#include "Math/Quaternion.h"
#include "../Tools/ScriptTestSupport.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"

namespace tvk {
inline void PrintTo(const Quaternion& q, std::ostream* out) {
  *out << "(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
}
}  // namespace tvk

namespace mrl {
inline void PrintTo(const Vector3f& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace mrl

namespace tvk::test {

constexpr float kTolerance = 1e-5f;

using gamemath::IsFinite;

inline ::testing::AssertionResult Near(const Quaternion& actual, const Quaternion& expected,
                                       float tolerance = kTolerance) {
  const Quaternion difference = actual - expected;
  if (IsFinite(actual) && std::fabs(difference.w) <= tolerance && std::fabs(difference.x) <= tolerance &&
      std::fabs(difference.y) <= tolerance && std::fabs(difference.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not "
                                       << ::testing::PrintToString(expected);
}

// The same rotation: q or −q.
inline ::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected) {
  if (Near(actual, expected) || Near(actual, -expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not ±"
                                       << ::testing::PrintToString(expected);
}

inline ::testing::AssertionResult Near(const mrl::Vector3f& actual, const mrl::Vector3f& expected,
                                       float tolerance = kTolerance) {
  const mrl::Vector3f difference = actual - expected;
  if (std::fabs(difference.x) <= tolerance && std::fabs(difference.y) <= tolerance &&
      std::fabs(difference.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not "
                                       << ::testing::PrintToString(expected);
}

inline ::testing::AssertionResult Near(const mrl::Matrix4& actual, const mrl::Matrix4& expected,
                                       float tolerance = kTolerance) {
  for (unsigned row = 0; row < 4; ++row) {
    for (unsigned column = 0; column < 4; ++column) {
      const float value = actual[row][column];
      if (!std::isfinite(value) || std::fabs(value - expected[row][column]) > tolerance) {
        return ::testing::AssertionFailure() << "row " << row << ", value " << column << ": " << value
                                             << " is not " << expected[row][column];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Cases of a table carry a `name`: it names the test and is what a failure
// prints instead of the case's bytes. A file whose cases live in an unnamed
// namespace says `using test::PrintTo;` there, so that the printer finds it.
template <class Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace tvk::test
