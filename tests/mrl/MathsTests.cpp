/*
 * Tests the mrl maths types. Matrix4 works on row vectors: a point is the sum of rows 0 to 2
 * weighted by its coordinates, plus row 3, so translation lives in row 3. A.Concatenate(B) applies
 * B first, and the 16-value constructor stores its arguments transposed. Vectors, Colour and
 * Random are checked for arithmetic, clamping and repeatability. Out-of-range vector indexes and
 * singular inverses are reported through MRL_ASSERT, which the AssertLog fixture captures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mrl/Assert.h"
#include "mrl/Colour.h"
#include "mrl/LogManager.h"
#include "mrl/Matrix4.h"
#include "mrl/Random.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "mrl/Vector4.h"

namespace {

using mrl::Matrix4;
using mrl::Vector3f;
using mrl::Vector4f;

// The float nearest pi/2.
constexpr float kHalfPi = 1.5707964f;
// Allows for trigonometric results that float cannot hold exactly.
constexpr float kTolerance = 1e-5f;

void ExpectNear(const Vector3f& actual, const Vector3f& expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

void ExpectNear(const Matrix4& actual, const Matrix4& expected) {
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) EXPECT_NEAR(actual[i][j], expected[i][j], kTolerance) << "row " << i << " value " << j;
}

// The rotation of a unit quaternion, given to the 16-value constructor in the
// order the transform code writes it.
Matrix4 RotationOf(float w, float x, float y, float z) {
  // The usual quaternion-to-matrix formula written as a column-vector matrix, which the
  // constructor then stores transposed. For w = y = sqrt(0.5), the first element 1 - 2(y² + z²)
  // comes out as 0.
  return Matrix4(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0,  //
                 2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 0,  //
                 2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0,  //
                 0, 0, 0, 1);
}

// Same pattern as the log fixture, under its own name "MathsTest".
class AssertLog : public ::testing::Test {
 protected:
  void SetUp() override {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLog = logger.get();
    mrl::LogManager::Instance().AddLogger("MathsTest", std::move(logger));
  }
  void TearDown() override { mrl::LogManager::Instance().RemoveLogger("MathsTest"); }
  mrl::MemoryLogger* mLog = nullptr;
};

TEST(Matrix4, SixteenValueConstructorTakesItsArgumentsTransposed) {
  // A scaling by half-extents and a translation by an offset, written as
  // the heat-haze volume writes it.
  const Vector3f halfDims(2, 3, 4), offset(10, 20, 30);
  // The arguments are written as a column-vector matrix would be. Because they are stored
  // transposed, halfDims land on the diagonal and the offset lands in row 3, giving row 3 = (10,
  // 20, 30, 1).
  const Matrix4 volume(halfDims.x, 0, 0, offset.x, 0, halfDims.y, 0, offset.y, 0, 0, halfDims.z, offset.z, 0, 0, 0, 1);
  EXPECT_EQ(volume.GetRow(0), Vector4f(2, 0, 0, 0));
  EXPECT_EQ(volume.GetRow(3), Vector4f(10, 20, 30, 1));
  // Translation.Concatenate(Scaling) scales first and then translates.
  EXPECT_EQ(volume, Matrix4::Translation(offset).Concatenate(Matrix4::Scaling(halfDims)));
  EXPECT_EQ(volume[0][3], 0.0f);
  EXPECT_EQ(volume[3][1], 20.0f);
}

TEST(Matrix4, QuaternionRotationWrittenTransposedMatchesRotationY) {
  // 90 degrees about +Y: rows are the rotated axes.
  const float h = std::sqrt(0.5f);
  const Matrix4 r = RotationOf(h, 0, h, 0);
  ExpectNear(r, Matrix4::RotationY(kHalfPi));
  // Each row is the image of an axis: row 0 is where +X goes.
  ExpectNear(r.GetRow3(0), Vector3f(0, 0, -1));  // +X turns onto -Z
  ExpectNear(r.GetRow3(2), Vector3f(1, 0, 0));   // +Z turns onto +X
}

TEST(Matrix4, ConeTransformTurnsYOntoZAndLiftsTheBase) {
  // Translation as the left operand: the rotation is applied first.
  const Matrix4 t = Matrix4::Translation(0, 0, 0.5f).Concatenate(Matrix4::RotationX(kHalfPi));
  // w = 1 makes the translation apply; GetXYZ drops w.
  auto place = [&t](Vector3f v) { return (t * Vector4f(v, 1.0f)).GetXYZ(); };
  // For the apex, (0, 0.5, 0) turns onto (0, 0, 0.5), and the 0.5 lift then takes it to (0, 0, 1).
  ExpectNear(place({0, 0.5f, 0}), {0, 0, 1});     // apex
  ExpectNear(place({0, -0.5f, 0}), {0, 0, 0});    // centre of the base
  ExpectNear(place({1, -0.5f, 0}), {1, 0, 0});    // a point of the base ring
  ExpectNear(place({0, -0.5f, 1}), {0, -1, 0});   // +Z turns onto -Y
}

TEST(Matrix4, RotationsFollowTheRightHandRule) {
  // X turns Y onto Z, Y turns Z onto X, and Z turns X onto Y.
  ExpectNear(Matrix4::RotationX(kHalfPi) * Vector3f(0, 1, 0), {0, 0, 1});
  ExpectNear(Matrix4::RotationY(kHalfPi) * Vector3f(0, 0, 1), {1, 0, 0});
  ExpectNear(Matrix4::RotationZ(kHalfPi) * Vector3f(1, 0, 0), {0, 1, 0});
  // A facing point: rotation about Y applied to unit Z is (sin a, 0, cos a).
  const float a = 0.3f;
  ExpectNear(Matrix4::RotationY(a) * Vector3f(0, 0, 1), {std::sin(a), 0, std::cos(a)});
}

TEST(Matrix4, PointTransformsByRowsWithTranslationInRowThree) {
  // FromRows stores its arguments as rows, unlike the 16-value constructor.
  const Matrix4 m = Matrix4::FromRows({1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1});
  // (1, 0, 0) gives row 0 + row 3 = (1+10, 2+11, 3+12).
  EXPECT_EQ(m * Vector3f(1, 0, 0), Vector3f(11, 13, 15));
  EXPECT_EQ(m * Vector3f(0, 0, 0), Vector3f(10, 11, 12));
  EXPECT_EQ(m * Vector3f(1, 1, 1), Vector3f(22, 26, 30));
  // TransformDirection leaves out row 3: the sum of rows 0 to 2 is (12, 15, 18).
  EXPECT_EQ(m.TransformDirection(Vector3f(1, 1, 1)), Vector3f(12, 15, 18));
  // w = 2 counts row 3 twice: (4, 5, 6, 0) + 2·(10, 11, 12, 1).
  EXPECT_EQ(m * Vector4f(0, 1, 0, 2), Vector4f(24, 27, 30, 2));
  EXPECT_EQ(m.GetRow3(1), Vector3f(4, 5, 6));
  EXPECT_EQ(m.GetColumn3(2), Vector3f(3, 6, 9));
  EXPECT_EQ(m.Transpose().GetRow3(2), Vector3f(3, 6, 9));
  EXPECT_EQ(m.Transpose()[3][0], 0.0f);
  // Transposing moves the translation from row 3 into column 3.
  EXPECT_EQ(m.Transpose()[0][3], 10.0f);
}

TEST(Matrix4, ConcatenateAppliesItsArgumentFirst) {
  // A world matrix concatenated with a local offset moves the offset into
  // the object's space: position + rotated offset.
  const Matrix4 world = Matrix4::Translation(10, 0, 0).Concatenate(Matrix4::RotationZ(kHalfPi));
  // The local offset (1, 0, 0) is first turned by world's 90 degrees about Z to (0, 1, 0) and then
  // moved by (10, 0, 0), so row 3 equals world applied to that point.
  const Matrix4 withOffset = world.Concatenate(Matrix4::Translation(1, 0, 0));
  ExpectNear(withOffset.GetRow3(3), {10, 1, 0});
  ExpectNear(world * Vector3f(1, 0, 0), {10, 1, 0});

  // A stack scaled after being translated: the probes of the UI code.
  const Matrix4 top = Matrix4::Translation(5, 6, 0).Concatenate(Matrix4::Scaling(2, 3, 1));
  EXPECT_EQ(top * Vector4f(0, 0, 0, 1), Vector4f(5, 6, 0, 1));
  // A direction (w = 0) is only scaled, giving (2, 3, 0, 0), while the origin moves to (5, 6, 0).
  EXPECT_EQ(top * Vector4f(1, 1, 0, 0), Vector4f(2, 3, 0, 0));

  // View concatenated with world: row 3 is the model origin in view space.
  const Matrix4 view = Matrix4::Translation(0, 0, -7);
  const Matrix4 model = Matrix4::Translation(0, 0, 2);
  // A model origin at z = 2 seen through a view shift of -7 lands at -5.
  EXPECT_EQ(view.Concatenate(model)[3][2], -5.0f);
  EXPECT_EQ(Matrix4::IDENTITY.Concatenate(world), world);
}

TEST(Matrix4, InverseOfAWorldMatrixIsTheViewMatrix) {
  const float h = std::sqrt(0.5f);
  const Matrix4 rotation = RotationOf(h, h, 0, 0);  // 90 degrees about X
  const Vector3f p(3, -2, 5);
  const Matrix4 world = Matrix4::Translation(p).Concatenate(rotation);
  // Axes transposed, position projected on each axis and negated.
  Matrix4 view = rotation.Transpose();
  // For a rigid transform, the inverse is the transposed rotation with row 3 equal to minus the
  // dot product of each rotation row with p.
  for (unsigned i = 0; i < 3; ++i) view[3][i] = -rotation.GetRow3(i).Dot(p);
  ExpectNear(world.Inverse(), view);
  ExpectNear(world.Inverse().Concatenate(world), Matrix4::IDENTITY);

  const Matrix4 general = Matrix4::FromRows({2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 0}, {1, 2, 3, 1});
  ExpectNear(general.Concatenate(general.Inverse()), Matrix4::IDENTITY);
  // Column 3 is (0, 0, 0, 1), so the determinant is that of the upper 3×3: 2·(12 − 0) − 1·(0 − 1)
  // = 25.
  EXPECT_NEAR(general.Determinant(), 25.0f, kTolerance);
}

TEST_F(AssertLog, SingularInverseIsReportedAndGivesTheIdentity) {
  // Scaling by y = 0 has determinant 0. Inverse reports "determinant != 0" and returns IDENTITY
  // instead of a result.
  EXPECT_EQ(Matrix4::Scaling(1, 0, 1).Inverse(), Matrix4::IDENTITY);
  EXPECT_TRUE(mLog->Contains("determinant != 0", mrl::LOG_ERROR));
}

TEST(Matrix4, DefaultIsZeroAndIdentityIsOneOnTheDiagonal) {
  // The default constructor fills the matrix with zeros, not the identity.
  EXPECT_EQ(Matrix4(), Matrix4::ZERO);
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) EXPECT_EQ(Matrix4::IDENTITY[i][j], i == j ? 1.0f : 0.0f);
  // Scaling(float) scales all three axes by the same factor.
  EXPECT_EQ(Matrix4::Scaling(2.0f) * Vector3f(1, 2, 3), Vector3f(2, 4, 6));
}

TEST(Vector3, NormaliseInPlaceKeepsZeroAndGetNormalisedCopies) {
  Vector3f v(3, 4, 0);
  // GetNormalised returns a copy and leaves v as it was; Normalise works in place. (3, 4, 0)
  // divided by its length 5 gives (0.6, 0.8, 0).
  const Vector3f copy = v.GetNormalised();
  EXPECT_EQ(v, Vector3f(3, 4, 0));
  v.Normalise();
  EXPECT_EQ(v, copy);
  ExpectNear(v, {0.6f, 0.8f, 0});
  Vector3f zero;
  // A zero vector stays zero instead of being divided by its zero length.
  zero.Normalise();
  EXPECT_EQ(zero, Vector3f(0, 0, 0));
  EXPECT_EQ(Vector3f().GetNormalised(), Vector3f(0, 0, 0));
}

TEST(Vector3, ProductsAndDistances) {
  const Vector3f x(1, 0, 0), y(0, 1, 0);
  EXPECT_EQ(x.Cross(y), Vector3f(0, 0, 1));
  EXPECT_EQ(x.Dot(y), 0.0f);
  const Vector3f a(1, 2, 3), b(4, 6, 3);
  // The difference is (3, 4, 0), so the squared distance is 25 and the distance is 5.
  EXPECT_EQ(a.DistanceSquared(b), 25.0f);
  EXPECT_EQ(a.Distance(b), 5.0f);
  EXPECT_EQ(Vector3f(3, 4, 12).Length(), 13.0f);
  EXPECT_EQ(Vector3f(3, 4, 12).LengthSquared(), 169.0f);
  EXPECT_EQ(a + b, Vector3f(5, 8, 6));
  EXPECT_EQ(b - a, Vector3f(3, 4, 0));
  EXPECT_EQ(a * 2.0f, 2.0f * a);
  EXPECT_EQ(-a, Vector3f(-1, -2, -3));
  Vector3f c = a;
  c += b;
  c /= 2.0f;
  // (1, 2, 3) + (4, 6, 3) = (5, 8, 6), halved to (2.5, 4, 3).
  EXPECT_EQ(c, Vector3f(2.5f, 4, 3));
}

TEST_F(AssertLog, IndexOutsideAVectorIsReported) {
  Vector3f v(7, 8, 9);
  EXPECT_EQ(v[0], 7.0f);
  EXPECT_EQ(v[2], 9.0f);
  v[1] = 5.0f;
  EXPECT_EQ(v.y, 5.0f);
  // Indexes in range report nothing.
  EXPECT_TRUE(mLog->GetMessages().empty());

  // An index past the end reports "index < N" for the vector's size and returns the first
  // component.
  EXPECT_EQ(v[3], 7.0f);  // reported, then falls back to x
  EXPECT_TRUE(mLog->Contains("index < 3", mrl::LOG_ERROR));
  mrl::Vector2i small(1, 2);
  EXPECT_EQ(small[2], 1);
  EXPECT_TRUE(mLog->Contains("index < 2", mrl::LOG_ERROR));
  EXPECT_EQ(Vector4f(1, 2, 3, 4)[4], 1.0f);
  EXPECT_TRUE(mLog->Contains("index < 4", mrl::LOG_ERROR));
}

TEST(Vector2And4, BasicArithmetic) {
  mrl::Vector2f v(3, 4);
  EXPECT_EQ(v.Length(), 5.0f);
  v.Normalise();
  EXPECT_NEAR(v.x, 0.6f, kTolerance);
  EXPECT_EQ(mrl::Vector2i(1, 2) + mrl::Vector2i(3, 4), mrl::Vector2i(4, 6));
  EXPECT_EQ(Vector4f(1, 2, 3, 4).Dot(Vector4f(1, 1, 1, 1)), 10.0f);
  EXPECT_EQ(Vector4f(Vector3f(1, 2, 3), 1).GetXYZ(), Vector3f(1, 2, 3));
}

TEST(Colour, ConstructsFromOneValueFourValuesOrPackedBytes) {
  // A single value, double or float, fills all four channels, alpha included.
  EXPECT_EQ(mrl::Colour(1.0), mrl::Colour(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(mrl::Colour(0.5f), mrl::Colour(0.5f, 0.5f, 0.5f, 0.5f));  // alpha too
  EXPECT_EQ(mrl::Colour(0.1f, 0.2f, 0.3f).a, 1.0f);
  // Packed bytes are read from the high byte down as r, g, b, a: 0xFF gives 1, 0x80 gives 128/255,
  // 0x00 gives 0 and 0xC0 gives 192/255.
  const mrl::Colour packed(0xFF8000C0u);
  EXPECT_EQ(packed.r, 1.0f);
  EXPECT_EQ(packed.g, 128.0f / 255.0f);
  EXPECT_EQ(packed.b, 0.0f);
  EXPECT_EQ(packed.a, 192.0f / 255.0f);
  EXPECT_EQ(packed.ToRGBA(), 0xFF8000C0u);
  EXPECT_EQ(mrl::Colour(0xFF0000FFu), mrl::Colour::RED);
  EXPECT_EQ(mrl::Colour(0xFFFFFFFFu), mrl::Colour::WHITE);
  // ToRGBA clamps each channel to 0..1 before packing: 2 gives 0xFF, -1 gives 0x00, and 0.5 gives
  // 0x80.
  EXPECT_EQ(mrl::Colour(2.0f, -1.0f, 0.5f, 1.0f).ToRGBA(), 0xFF0080FFu);  // clamped
  EXPECT_EQ(mrl::Colour::BLACK, mrl::Colour(0.0f, 0.0f, 0.0f, 1.0f));
  // The default colour is white, not black.
  EXPECT_EQ(mrl::Colour(), mrl::Colour::WHITE);
}

TEST(Colour, MultipliesChannelByChannel) {
  mrl::Colour c(0.5f, 1.0f, 0.25f, 1.0f);
  // Channel by channel: (0.5·0.5, 1·0.5, 0.25·2, 1·0.5).
  c *= mrl::Colour(0.5f, 0.5f, 2.0f, 0.5f);
  EXPECT_EQ(c, mrl::Colour(0.25f, 0.5f, 0.5f, 0.5f));
  c *= 2.0f;
  EXPECT_EQ(c, mrl::Colour(0.5f, 1.0f, 1.0f, 1.0f));
}

TEST(Random, SeedRepeatsTheSequenceAndValuesCoverTheRange) {
  // Seeding twice with the same value must repeat 10000 draws exactly.
  mrl::Random::Seed(1234);
  std::vector<int> first;
  for (int i = 0; i < 10000; ++i) first.push_back(mrl::Random::Next());
  mrl::Random::Seed(1234);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(mrl::Random::Next(), first[static_cast<size_t>(i)]);

  // These are loose checks on spread: every value lies in 0..MAX, the extremes fall within 100 of
  // the ends, and the mean lies within 500 of MAX/2.
  int low = mrl::Random::MAX, high = 0;
  double sum = 0;
  for (int value : first) {
    ASSERT_GE(value, 0);
    ASSERT_LE(value, mrl::Random::MAX);
    low = std::min(low, value);
    high = std::max(high, value);
    sum += value;
  }
  EXPECT_LT(low, 100);
  EXPECT_GT(high, mrl::Random::MAX - 100);
  EXPECT_NEAR(sum / 10000.0, mrl::Random::MAX / 2.0, 500.0);

  mrl::Random::Seed(99);
  // Another seed gives a different first value.
  EXPECT_NE(mrl::Random::Next(), first[0]);
}

}  // namespace
