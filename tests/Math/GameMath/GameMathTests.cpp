// The ground-plane arc test, the orientation integrator and the noise's
// script class.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "../../ObjectComponents/ComponentFixture.h"
#include "../MathTestSupport.h"
#include "Math/GameMath.h"
#include "Math/PerlinNoise.h"

namespace tvk::test {
namespace {

using gamemath::IntegrateOrientation;
using gamemath::IsWithinArc;

struct ArcCase {
  const char* what;
  mrl::Vector3f origin;
  mrl::Vector3f forward;
  mrl::Vector3f target;
  float minCosine;
  bool inside;
};

void PrintTo(const ArcCase& arcCase, std::ostream* out) { *out << arcCase.what; }

class ArcTest : public ::testing::TestWithParam<ArcCase> {};

// IsWithinArc drops heights, normalises the direction to the target, and passes when the dot
// product with forward reaches the minimum. The target straight behind gives −1, so it passes only
// with a minimum of −1.
TEST_P(ArcTest, ComparesTheGroundCosineWithTheMinimum) {
  const ArcCase& c = GetParam();
  EXPECT_EQ(IsWithinArc(c.origin, c.forward, c.target, c.minCosine), c.inside) << c.what;
}

// With heights ignored, the target lies at (3, 0, 0) on the ground and the forward at (1, 0, 0),
// for a cosine of 1. At 90° the cosine 0 falls below cos 1 ≈ 0.54; at 45° the cosine 0.71 does
// not.
INSTANTIATE_TEST_SUITE_P(
    GameMath, ArcTest,
    ::testing::Values(ArcCase{"ahead, any minimum up to 1", {0, 0, 0}, {0, 0, 1}, {0, 0, 5}, 1.0f, true},
                      ArcCase{"behind with minimum -0.99", {0, 0, 0}, {0, 0, 1}, {0, 0, -5}, -0.99f, false},
                      ArcCase{"behind with minimum -1", {0, 0, 0}, {0, 0, 1}, {0, 0, -5}, -1.0f, true},
                      ArcCase{"heights ignored", {1, 50, 1}, {1, 9, 0}, {4, -30, 1}, 1.0f, true},
                      ArcCase{"at 90 degrees, cos(1) needed", {0, 0, 0}, {0, 0, 1}, {3, 0, 0}, std::cos(1.0f), false},
                      ArcCase{"at 45 degrees inside cos(1)", {0, 0, 0}, {0, 0, 1}, {3, 0, 3}, std::cos(1.0f), true},
                      // The forward vector is used unnormalised.
                      ArcCase{"long forward scales the cosine", {0, 0, 0}, {0, 0, 2}, {1, 0, 1}, 1.0f, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A zero rate or a zero step leaves the orientation unchanged, and the all-zero quaternion must
// come out of the normalisation exactly zero.
TEST(GameMath, ZeroRotationKeepsAUnitQuaternionAndZeroStaysZero) {
  const Quaternion start = Quaternion::CreateFromAngleAxis(0.7f, {0.0f, 1.0f, 0.0f});
  Quaternion still = start;
  IntegrateOrientation(still, {0.0f, 0.0f, 0.0f}, 0.5f);
  EXPECT_TRUE(Near(still, start));
  Quaternion paused = start;
  IntegrateOrientation(paused, {0.0f, 3.0f, 0.0f}, 0.0f);
  EXPECT_TRUE(Near(paused, start));
  Quaternion zero(0.0f, 0.0f, 0.0f, 0.0f);
  IntegrateOrientation(zero, {1.0f, 2.0f, 3.0f}, 1.0f);
  EXPECT_EQ(zero, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(GameMath, IntegrationTurnsAboutTheAxisAndNormalises) {
  Quaternion q;
  // Starting from the default identity, half the step times the rate gives the y part: 0.5 · 0.5 ·
  // 0.2 = 0.05.
  IntegrateOrientation(q, {0.0f, 0.2f, 0.0f}, 0.5f);
  // q' = (1, 0, 0.05, 0) normalised.
  const float length = std::sqrt(1.0f + 0.05f * 0.05f);
  EXPECT_TRUE(Near(q, Quaternion(1.0f / length, 0.0f, 0.05f / length, 0.0f)));
  EXPECT_NEAR(q.Length(), 1.0f, 1e-6f);
}

TEST(GameMath, IntegerNoiseAtZero) { EXPECT_NEAR(gamemath::PerlinNoise::IntegerNoise(0), -0.2818f, 1e-4f); }

class PerlinNoiseScriptTest : public ComponentFixture {};

TEST_F(PerlinNoiseScriptTest, MapsTheNoiseMagnitudeIntoTheRange) {
  // The first two script arguments act as a centre and a spread, mapping the noise magnitude into
  // [centre − spread, centre + spread]. (0, 1) gives −1 + |n|·2, (3, 2) gives 1 + |c|·4, and (1,
  // 0) gives 1 whatever the noise.
  for (const char* args : {"0.5, 1, 0.3", "0.9, 4, 7.25", "0.25, 2, -3.5"}) {
    EXPECT_FLOAT_EQ(Evaluate<float>(std::string("tvk.PerlinNoise.perlcos1D(1, 0, ") + args + ")"), 1.0f) << args;
  }
  // The expected values call the noise functions with the remaining three script arguments, in the
  // same order.
  const float n = gamemath::PerlinNoise::LinearNoise1D(0.5f, 3, 2.25f);
  EXPECT_FLOAT_EQ(Evaluate<float>("tvk.PerlinNoise.perllinear1D(0, 1, 0.5, 3, 2.25)"), -1.0f + std::fabs(n) * 2.0f);
  const float c = gamemath::PerlinNoise::CosineNoise1D(0.5f, 2, 1.75f);
  EXPECT_FLOAT_EQ(Evaluate<float>("tvk.PerlinNoise.perlcos1D(3, 2, 0.5, 2, 1.75)"), 1.0f + std::fabs(c) * 4.0f);
}

}  // namespace
}  // namespace tvk::test
