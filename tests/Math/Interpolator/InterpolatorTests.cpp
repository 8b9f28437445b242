/*
 * Checks the easing curves and DoClamp. Each Ease takes an elapsed time and a duration and must
 * give 0 at the start, 1 at the end and its own values at a quarter and a half; cubic out at a
 * quarter, for example, is 1 − 0.75³ = 0.578125. DoClamp writes into out and gives the end once
 * the time reaches the duration or the duration is zero or less.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Math/Interpolator.h"
#include "mrl/Vector3.h"

namespace tvk {
namespace {

struct CurvePoint {
  const char* curve;
  float (*ease)(float, float);
  float atQuarter;
  float atHalf;
};

TEST(InterpolatorTest, EveryCurveRunsFromZeroToOneThroughItsOwnShape) {
  const CurvePoint curves[] = {
      {"linear", &LinearInterpolator::Ease, 0.25f, 0.5f},
      {"quadratic in-out", &QuadraticEaseInOut::Ease, 0.125f, 0.5f},
      {"cubic in", &CubicEaseIn::Ease, 0.015625f, 0.125f},
      {"cubic out", &CubicEaseOut::Ease, 0.578125f, 0.875f},
      {"cubic in-out", &CubicEaseInOut::Ease, 0.0625f, 0.5f},
  };
  for (const CurvePoint& curve : curves) {
    SCOPED_TRACE(curve.curve);
    EXPECT_EQ(curve.ease(0.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.ease(0.5f, 2.0f), curve.atQuarter);
    EXPECT_FLOAT_EQ(curve.ease(1.0f, 2.0f), curve.atHalf);
    EXPECT_FLOAT_EQ(curve.ease(2.0f, 2.0f), 1.0f);
  }
}

TEST(InterpolatorTest, DoClampGivesTheEndOnceTheTimeIsUpAndNeverDividesByAZeroSpan) {
  const mrl::Vector3<float> start{1.0f, 2.0f, 3.0f};
  const mrl::Vector3<float> end{5.0f, -2.0f, 3.5f};
  mrl::Vector3<float> out;
  CubicEaseInOut::DoClamp(1.0f, 2.0f, start, end, out);
  // Cubic in-out at half the duration gives 0.5, the midpoint of start and end.
  EXPECT_EQ(out, (mrl::Vector3<float>{3.0f, 0.0f, 3.25f}));
  for (const float t : {2.0f, 3.0f}) {
    LinearInterpolator::DoClamp(t, 2.0f, start, end, out);
    EXPECT_EQ(out, end);
  }
  CubicEaseIn::DoClamp(0.0f, 0.0f, start, end, out);
  EXPECT_EQ(out, end);
  CubicEaseOut::DoClamp(0.0f, -1.0f, start, end, out);
  EXPECT_EQ(out, end);
}

}  // namespace
}  // namespace tvk
