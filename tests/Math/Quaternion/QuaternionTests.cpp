/*
 * Checks the Quaternion value type, stored as w, x, y, z. It covers the Hamilton product,
 * conversion to and from matrices on every branch, angle-axis and look-at construction, slerp and
 * nlerp, arithmetic and the XML member format. The kRotations table is shared by loops that run
 * each entry through the matrix branches. Round trips are compared with SameRotation rather than
 * component by component, since q and −q turn alike. Degenerate input is logged once per cause, so
 * tests that expect a warning call ForgetWarnings first and open a LogCapture before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../MathTestSupport.h"
#include "Math/Quaternion.h"
#include "mrl/Matrix4.h"
#include "vlm/Xml/Document.h"
#include "vlm/util/XMLTools.h"

namespace tvk::test {
namespace {

using test::PrintTo;

constexpr float kPi = std::numbers::pi_v<float>;
const mrl::Vector3f kAxisX{1, 0, 0};
const mrl::Vector3f kAxisY{0, 1, 0};
const mrl::Vector3f kAxisZ{0, 0, 1};

// A few rotations that reach every branch of the matrix conversion: small
// angles (positive trace) and half turns about each axis (the diagonal
// branch with i = 0, 1 and 2).
const Quaternion kRotations[] = {
    Quaternion::IDENTITY,
    Quaternion::CreateFromAngleAxis(0.3f, kAxisX),
    Quaternion::CreateFromAngleAxis(-1.1f, kAxisY),
    Quaternion::CreateFromAngleAxis(2.0f, mrl::Vector3f{1, 2, -2} * (1.0f / 3.0f)),
    Quaternion::CreateFromAngleAxis(kPi, kAxisX),
    Quaternion::CreateFromAngleAxis(kPi, kAxisY),
    Quaternion::CreateFromAngleAxis(kPi, kAxisZ),
    Quaternion::CreateFromAngleAxis(3.0f, mrl::Vector3f{0, 0.6f, 0.8f}),
};

// The address and size checks pin w at the start, x right after it, and no padding beyond four
// floats.
TEST(QuaternionTest, DefaultIsTheIdentityStoredWFirst) {
  const Quaternion q;
  EXPECT_EQ(q, Quaternion(1, 0, 0, 0));
  EXPECT_EQ(&q.w + 1, &q.x);
  EXPECT_EQ(sizeof(Quaternion), 4 * sizeof(float));
}

TEST(QuaternionTest, MultiplyWithTheIdentityOnEitherSideGivesTheOtherOperand) {
  const Quaternion odd{0.5f, -1.5f, 2.0f, 3.25f};
  for (const Quaternion& q : {odd, kRotations[3], kRotations[6]}) {
    EXPECT_EQ(Quaternion::Multiply(Quaternion::IDENTITY, q), q);
    EXPECT_EQ(Quaternion::Multiply(q, Quaternion::IDENTITY), q);
  }
}

TEST(QuaternionTest, MultiplyIsTheHamiltonProduct) {
  // i ⊗ j = k, j ⊗ i = −k, i ⊗ i = −1.
  const Quaternion i{0, 1, 0, 0}, j{0, 0, 1, 0}, k{0, 0, 0, 1};
  EXPECT_EQ(Quaternion::Multiply(i, j), k);
  EXPECT_EQ(Quaternion::Multiply(j, i), -k);
  EXPECT_EQ(Quaternion::Multiply(i, i), Quaternion(-1, 0, 0, 0));
  // Worked through: w = 1·5 − 2·6 − 3·7 − 4·8 = −60 and x = 1·6 + 2·5 + 3·8 − 4·7 = 12.
  EXPECT_EQ(Quaternion::Multiply(Quaternion(1, 2, 3, 4), Quaternion(5, 6, 7, 8)), Quaternion(-60, 12, 30, 24));
}

// All 64 ordered pairs are checked: the product's matrix equals a's matrix concatenated with b's,
// so b's turn is applied first.
TEST(QuaternionTest, ProductMatrixAppliesTheRightOperandFirstLikeConcatenate) {
  for (const Quaternion& a : kRotations) {
    for (const Quaternion& b : kRotations) {
      EXPECT_TRUE(Near(Quaternion::Multiply(a, b).CreateMatrix(), a.CreateMatrix().Concatenate(b.CreateMatrix())));
    }
  }
}

// The angles include 0 and π, where either the vector part or the scalar part of the quaternion is
// zero.
TEST(QuaternionTest, AngleAxisMatricesTurnLikeTheBaseLibraryRotations) {
  for (const float angle : {0.0f, 0.4f, -1.3f, 2.5f, kPi}) {
    EXPECT_TRUE(Near(Quaternion::CreateFromAngleAxis(angle, kAxisX).CreateMatrix(), mrl::Matrix4::RotationX(angle)));
    EXPECT_TRUE(Near(Quaternion::CreateFromAngleAxis(angle, kAxisY).CreateMatrix(), mrl::Matrix4::RotationY(angle)));
    EXPECT_TRUE(Near(Quaternion::CreateFromAngleAxis(angle, kAxisZ).CreateMatrix(), mrl::Matrix4::RotationZ(angle)));
  }
}

// Angle π halves to π/2, so w = cos(π/2) = 0 and the vector part is sin(π/2) · (0, 2, 0); a
// non-unit axis gives a quaternion of length 2, so callers must pass unit axes.
TEST(QuaternionTest, AngleAxisUsesTheAxisWithoutNormalising) {
  const Quaternion q = Quaternion::CreateFromAngleAxis(kPi, {0, 2, 0});
  EXPECT_TRUE(Near(q, {0, 0, 2, 0}));
}

TEST(QuaternionTest, MatrixElementsFollowTheStorageLayout) {
  const Quaternion q{0.5f, 0.5f, 0.5f, 0.5f};  // a third of a turn about (1, 1, 1)
  const mrl::Matrix4 m = q.CreateMatrix();
  // X goes to Y, Y to Z, Z to X; the rows are the turned axes.
  EXPECT_TRUE(Near(m, mrl::Matrix4::FromRows({0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1})));
  // X lands on the first row given to FromRows, so multiplying a vector by the matrix reads the
  // rows as the images of the axes.
  EXPECT_TRUE(Near(m * mrl::Vector3f{1, 0, 0}, {0, 1, 0}));
}

TEST(QuaternionTest, FromMatrixOfTheIdentityIsTheIdentity) {
  EXPECT_EQ(Quaternion::CreateFromMatrix(mrl::Matrix4::IDENTITY), Quaternion::IDENTITY);
}

TEST(QuaternionTest, FromMatrixOfAHalfTurnAboutXTakesTheDiagonalBranch) {
  // The trace of the upper 3×3 is 1 − 1 − 1 = −1, so the positive-trace branch is skipped and the
  // largest diagonal element, the X one, picks the branch.
  const Quaternion q = Quaternion::CreateFromMatrix(mrl::Matrix4::RotationX(kPi));
  EXPECT_TRUE(SameRotation(q, {0, 1, 0, 0}));
  EXPECT_GT(q.x, 0.99f);  // computed from the square root, hence positive
}

// The translation entries and [0][3] get stray values; only the rotation part may shape the
// result.
TEST(QuaternionTest, FromMatrixReadsOnlyTheUpperThreeByThree) {
  mrl::Matrix4 m = mrl::Matrix4::RotationZ(0.7f);
  m[3][0] = 5;
  m[3][1] = -4;
  m[0][3] = 9;
  EXPECT_TRUE(SameRotation(Quaternion::CreateFromMatrix(m), Quaternion::CreateFromAngleAxis(0.7f, kAxisZ)));
}

TEST(QuaternionTest, MatrixRoundTripGivesTheSameRotationOnEveryBranch) {
  for (const Quaternion& q : kRotations) {
    EXPECT_TRUE(SameRotation(Quaternion::CreateFromMatrix(q.CreateMatrix()), q));
  }
}

// Rows (0, 1, 0) and (−1, 0, 0) send X to Y and Y to −X, which is a quarter turn about Z.
TEST(QuaternionTest, FromAxesUsesTheVectorsAsRows) {
  const Quaternion q = Quaternion::CreateFromAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(SameRotation(q, Quaternion::CreateFromAngleAxis(kPi / 2, kAxisZ)));
}

TEST(QuaternionTest, RotateAgreesWithTheMatrix) {
  const mrl::Vector3f v{0.3f, -2.0f, 1.5f};
  for (const Quaternion& q : kRotations) {
    EXPECT_TRUE(Near(q.Rotate(v), q.CreateMatrix() * v));
  }
}

struct LookAtCase {
  const char* name;
  mrl::Vector3f eye;
  mrl::Vector3f target;
  mrl::Vector3f up;
};

class LookAtTest : public ::testing::TestWithParam<LookAtCase> {};

// Every look-at gives a unit rotation whose −Z axis points at the target and
// whose X axis is level with the up vector where one can be.
TEST_P(LookAtTest, NegativeZAxisPointsAtTheTarget) {
  const LookAtCase& c = GetParam();
  const Quaternion q = Quaternion::CreateLookAt(c.eye, c.target, c.up);
  ASSERT_TRUE(IsFinite(q));
  // The result must have unit length even when up is not unit, as in the UpNotUnit case.
  EXPECT_NEAR(q.Length(), 1.0f, 1e-4f);
  const mrl::Vector3f forward = q.Rotate({0, 0, -1});
  // Forward is the rotated −Z, and it must match the unit direction from eye to target within 1e-3
  // in every case, including those where up is parallel to it.
  EXPECT_TRUE(Near(forward, (c.target - c.eye).GetNormalised(), 1e-3f));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookAtTest,
    ::testing::Values(LookAtCase{"AlongNegativeZ", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
                      LookAtCase{"Oblique", {1, 2, 3}, {-4, 0.5f, 7}, {0, 1, 0}},
                      LookAtCase{"UpNotUnit", {3, 3, 3}, {0, 0, 0}, {0, 5, 0}},
                      // eye − target equals up: the 2^-11 nudge keeps a plane.
                      LookAtCase{"StraightDownUpParallel", {0, 5, 0}, {0, 0, 0}, {0, 1, 0}},
                      // Looking straight up, or down along a Z up: the nudge
                      // cannot help; another up is taken.
                      LookAtCase{"StraightUpUpOpposite", {0, 0, 0}, {0, 5, 0}, {0, 1, 0}},
                      LookAtCase{"AlongZUp", {0, 0, 4}, {0, 0, 0}, {0, 0, 1}}),
    CaseName());

// Going from (1, 2, 8) to (1, 2, 3) runs straight along −Z, the resting forward, so with Y up no
// turn is needed.
TEST(QuaternionTest, LookAtAlongNegativeZWithUpYIsTheIdentity) {
  EXPECT_TRUE(SameRotation(Quaternion::CreateLookAt({1, 2, 8}, {1, 2, 3}, kAxisY), Quaternion::IDENTITY));
}

TEST(QuaternionTest, LookAtWithParallelUpIsNudgedQuietly) {
  LogCapture log;
  // The small nudge handles a parallel up and logs nothing; only the fallbacks log.
  const Quaternion q = Quaternion::CreateLookAt({0, 5, 0}, {0, 0, 0}, kAxisY);
  EXPECT_TRUE(IsFinite(q));
  EXPECT_TRUE(log.Messages().empty());
}

TEST(QuaternionTest, LookAtWithTheEyeOnTheTargetLogsAndGivesTheIdentity) {
  // Warnings are logged once per cause, and an earlier test may already have used this one.
  Quaternion::ForgetWarnings();
  LogCapture log;
  EXPECT_EQ(Quaternion::CreateLookAt({1, 1, 1}, {1, 1, 1}, kAxisY), Quaternion::IDENTITY);
  EXPECT_TRUE(log.Contains("no direction", mrl::LOG_WARNING));
}

TEST(QuaternionTest, SlerpEndsAreTheOperands) {
  const Quaternion a = kRotations[1], b = kRotations[3];
  EXPECT_TRUE(Near(Quaternion::Slerp(0, a, b), a));
  EXPECT_TRUE(Near(Quaternion::Slerp(1, a, b), b));
}

TEST(QuaternionTest, SlerpHalfwayIsHalfTheAngle) {
  // Half of a 1.2 radian turn about Y is 0.6 radians about Y.
  const Quaternion half = Quaternion::Slerp(0.5f, Quaternion::IDENTITY, Quaternion::CreateFromAngleAxis(1.2f, kAxisY));
  EXPECT_TRUE(Near(half, Quaternion::CreateFromAngleAxis(0.6f, kAxisY)));
}

TEST(QuaternionTest, SlerpTakesTheShorterArc) {
  const Quaternion b = Quaternion::CreateFromAngleAxis(1.2f, kAxisY);
  // The identity dotted with −b gives −cos(0.6) < 0, so slerp flips −b to b and ends at b instead
  // of taking the long way.
  EXPECT_TRUE(Near(Quaternion::Slerp(1, Quaternion::IDENTITY, -b), b));
  EXPECT_TRUE(Near(Quaternion::Slerp(0.5f, Quaternion::IDENTITY, -b), Quaternion::CreateFromAngleAxis(0.6f, kAxisY)));
}

TEST(QuaternionTest, SlerpOfAAndMinusAIsAForEveryT) {
  const Quaternion a = kRotations[3];
  for (const float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    // The dot of a and −a is −1, so the flipped target equals a and every t gives a.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(t, a, -a), a)) << "t = " << t;
  }
}

TEST(QuaternionTest, SlerpOfNearlyEqualRotationsStaysFinite) {
  const Quaternion a = Quaternion::CreateFromAngleAxis(0.5f, kAxisX);
  const Quaternion b = Quaternion::CreateFromAngleAxis(0.5001f, kAxisX);
  // The loop includes a paired with itself, where the angle is 0 and the arc weights would divide
  // by its sine; the result must stay finite and near a.
  for (const Quaternion& pair : {a, b}) {
    const Quaternion result = Quaternion::Slerp(0.5f, a, pair);
    EXPECT_TRUE(IsFinite(result));
    EXPECT_TRUE(Near(result, a, 1e-4f));
  }
}

TEST(QuaternionTest, NlerpEndsAndOppositeSigns) {
  const Quaternion a = kRotations[1], b = kRotations[2];
  // Nlerp takes t last, while Slerp takes it first.
  EXPECT_TRUE(Near(Quaternion::Nlerp(a, b, 0), a));
  EXPECT_TRUE(Near(Quaternion::Nlerp(a, b, 1), b));
  // a·b < 0: t = 1 gives −b, normalised.
  const Quaternion far{-2, 0.5f, 0, 0};
  ASSERT_LT(a.Dot(far), 0.0f);
  // far gives a negative dot with a, so it is flipped to (2, −0.5, 0, 0) and divided by √4.25.
  EXPECT_TRUE(Near(Quaternion::Nlerp(a, far, 1), (-far).GetNormalised()));
}

TEST(QuaternionTest, NlerpResultHasUnitLength) {
  const Quaternion result = Quaternion::Nlerp(kRotations[1], kRotations[3], 0.4f);
  EXPECT_NEAR(result.Length(), 1.0f, 1e-6f);
}

TEST(QuaternionTest, NormaliseScalesToUnitLength) {
  Quaternion q{2, 0, 0, 0};
  q.Normalise();
  EXPECT_EQ(q, Quaternion::IDENTITY);
  // (0, 3, 0, 4) has length 5, so it becomes (0, 0.6, 0, 0.8).
  EXPECT_TRUE(Near(Quaternion(0, 3, 0, 4).GetNormalised(), {0, 0.6f, 0, 0.8f}));
}

// Degenerate quaternions never give NaN; each use logs at level 4.
TEST(QuaternionTest, ZeroQuaternionGivesKeptValueIdentityAndALogLine) {
  struct Case {
    const char* what;
    Quaternion input;
  };
  // Both the exact zero and a length of 1e-8, under FLT_EPSILON, count as degenerate: Normalise
  // leaves the value as it is and GetNormalised returns the identity, each with its own warning.
  for (const Case& c : {Case{"zero", {0, 0, 0, 0}}, Case{"below FLT_EPSILON", {1e-8f, 0, 0, 0}}}) {
    SCOPED_TRACE(c.what);
    // The reset runs for each case, so each case's warnings are logged whatever the other case
    // did.
    Quaternion::ForgetWarnings();
    LogCapture log;
    Quaternion kept = c.input;
    kept.Normalise();
    EXPECT_EQ(kept, c.input);
    EXPECT_TRUE(log.Contains("cannot be normalised; it is kept", mrl::LOG_WARNING));
    EXPECT_EQ(c.input.GetNormalised(), Quaternion::IDENTITY);
    EXPECT_TRUE(log.Contains("cannot be normalised; the identity is used", mrl::LOG_WARNING));
  }
  LogCapture log;
  // The matrix of a zero quaternion is the identity matrix plus a warning, and nlerp of two zeros
  // gives the identity quaternion rather than NaN.
  EXPECT_EQ(Quaternion(0, 0, 0, 0).CreateMatrix(), mrl::Matrix4::IDENTITY);
  EXPECT_TRUE(log.Contains("zero quaternion", mrl::LOG_WARNING));
  EXPECT_EQ(Quaternion::Nlerp(Quaternion(0, 0, 0, 0), Quaternion(0, 0, 0, 0), 0.5f), Quaternion::IDENTITY);
}

// Used every frame, a degenerate value adds one line, not one a frame; each
// other value says so once as well, and a new level starts afresh.
TEST(QuaternionTest, EachDegenerateValueIsLoggedOncePerCause) {
  Quaternion::ForgetWarnings();
  LogCapture log;
  const Quaternion first{0, 0, 0, 0};
  const Quaternion second{0, 0, 0, 0};
  Quaternion kept{0, 0, 0, 0};
  const mrl::Vector3f eye{1, 1, 1};
  // The same calls run for three frames, yet the counts below are what one frame gives.
  for (int frame = 0; frame < 3; ++frame) {
    first.CreateMatrix();
    first.GetNormalised();
    second.CreateMatrix();
    kept.Normalise();
    Quaternion::CreateLookAt(eye, eye, kAxisY);
    Quaternion::CreateLookAt(eye, {1, 0, 1}, {0, 0, 0});
  }
  // first and second hold equal zero values, yet each gives its own line, so there are two.
  EXPECT_EQ(log.Matching("zero quaternion").size(), 2u);
  // GetNormalised and the look-at with its eye on the target each fall back to the identity once.
  EXPECT_EQ(log.Matching("the identity is used").size(), 2u) << "GetNormalised and the look-at";
  EXPECT_EQ(log.Matching("it is kept").size(), 1u);
  // The zero up vector makes the second look-at take another up.
  EXPECT_EQ(log.Matching("another up is used").size(), 1u);
  Quaternion::ForgetWarnings();
  first.CreateMatrix();
  // After ForgetWarnings, the same call logs again.
  EXPECT_EQ(log.Matching("zero quaternion").size(), 3u);
}

TEST(QuaternionTest, NonUnitQuaternionMatrixIsUsedAsItIs) {
  // (2, 0, 0, 0) acts as the identity; only the vector part scales and skews.
  EXPECT_EQ(Quaternion(2, 0, 0, 0).CreateMatrix(), mrl::Matrix4::IDENTITY);
  // Nothing is normalised: m[1][1] = 1 − 2(x² + z²) = 1 − 2 · 4 = −7.
  EXPECT_FLOAT_EQ(Quaternion(0, 2, 0, 0).CreateMatrix()[1][1], -7.0f);
}

TEST(QuaternionTest, ArithmeticIsComponentWise) {
  const Quaternion a{1, 2, 3, 4}, b{0.5f, -1, 2, 0};
  EXPECT_EQ(a + b, Quaternion(1.5f, 1, 5, 4));
  EXPECT_EQ(a - b, Quaternion(0.5f, 3, 1, 4));
  EXPECT_EQ(a * 2, Quaternion(2, 4, 6, 8));
  Quaternion c = a;
  // Concat multiplies in place, with this on the left; Set copies every component.
  c.Concat(b);
  EXPECT_EQ(c, Quaternion::Multiply(a, b));
  c.Set(b);
  EXPECT_EQ(c, b);
}

TEST(QuaternionTest, XmlMemberIsAQuaternionElementWithXYZWAndReadsBack) {
  namespace XT = vlm::XMLTools;
  vlm::xml::Document document;
  vlm::xml::Element root = document.AppendElement("Component");
  XT::SaveValue(XT::MemberWriter{nullptr, root}, "Orientation", Quaternion(0.5f, -0.25f, 2, 8));

  const vlm::xml::Element written = root.FirstChildElement("Quaternion");
  ASSERT_TRUE(written);
  EXPECT_EQ(written.GetAttribute("name"), "Orientation");
  // The children are written X, Y, Z, W, although the value is stored w first.
  const char* const order[] = {"X", "Y", "Z", "W"};
  vlm::xml::Element field = written.FirstChildElement();
  for (const char* name : order) {
    ASSERT_TRUE(field) << name;
    EXPECT_EQ(field.Value(), "Float32");
    EXPECT_EQ(field.GetAttribute("name"), name);
    field = field.NextSiblingElement();
  }
  // The first child holds x, which is −0.25.
  EXPECT_EQ(written.FirstChildElement().GetText(), "-0.25");

  // Starting from 9s shows that each of the four components is read back.
  Quaternion read{9, 9, 9, 9};
  XT::LoadValue(XT::MemberReader{nullptr, root}, "Orientation", read);
  EXPECT_EQ(read, Quaternion(0.5f, -0.25f, 2, 8));
}

}  // namespace
}  // namespace tvk::test
