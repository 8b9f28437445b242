/*
 * Checks that BoundingBox::FromPoints takes each axis's max and min on its own from a list of
 * points, including an empty list and points far from the origin. It also checks that a
 * default-built TextureDesc holds the values a one-texel RGBA8 texture needs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../GraphicsTestFiles.h"
#include "Graphics/TextureDesc.h"
#include "Math/BoundingBox.h"

namespace tvk {
namespace {

using test::Near;
using test::PrintTo;

struct FromPointsCase {
  const char* name;
  std::vector<mrl::Vector3f> points;
  mrl::Vector3f max;
  mrl::Vector3f min;
};

class FromPointsTest : public ::testing::TestWithParam<FromPointsCase> {};

TEST_P(FromPointsTest, BoundsThePoints) {
  const FromPointsCase& c = GetParam();
  // The seed puts the max corner at 7s and the min at -7s, and the empty case shows it is kept. A
  // single point lying inside the seed gives equal corners, so points replace the corners rather
  // than widen the seed.
  BoundingBox box{{7, 7, 7}, {-7, -7, -7}};
  box.FromPoints(c.points);
  EXPECT_TRUE(Near(box.mMax, c.max));
  EXPECT_TRUE(Near(box.mMin, c.min));
}

// In "FirstPointIsTheLargest" the mins come from different points: x 1 and z 3 from (1,2,3), and y
// 0 from (4,0,8).
INSTANTIATE_TEST_SUITE_P(
    Cases, FromPointsTest,
    ::testing::Values(FromPointsCase{"NoPointsLeaveTheBox", {}, {7, 7, 7}, {-7, -7, -7}},
                      FromPointsCase{"OnePointGivesEqualCorners", {{1, -2, 3}}, {1, -2, 3}, {1, -2, 3}},
                      FromPointsCase{"EachAxisOnItsOwn",
                                     {{0, 0, 0}, {5, -1, 2}, {-3, 4, -6}, {1, 1, 1}},
                                     {5, 4, 2},
                                     {-3, -1, -6}},
                      FromPointsCase{"FirstPointIsTheLargest", {{9, 9, 9}, {1, 2, 3}, {4, 0, 8}}, {9, 9, 9}, {1, 0, 3}},
                      FromPointsCase{"FarFromTheOrigin",
                                     {{1000, 1000, 1000}, {1001, 999, 1000.5f}},
                                     {1001, 1000, 1000.5f},
                                     {1000, 999, 1000}}),
    test::CaseName());

// A border colour of all ones is opaque white.
TEST(TextureDesc, DefaultsDescribeAOneTexelWhiteBorderedRGBA8Texture) {
  const TextureDesc desc;
  EXPECT_EQ(desc.mWidth, 1u);
  EXPECT_EQ(desc.mHeight, 1u);
  EXPECT_EQ(desc.mTarget, static_cast<GLenum>(GL_TEXTURE_2D));
  EXPECT_EQ(desc.mPixelData, nullptr);
  EXPECT_EQ(desc.mInternalFormat, static_cast<GLenum>(GL_RGBA8));
  EXPECT_EQ(desc.mFormat, static_cast<GLenum>(GL_RGBA));
  EXPECT_EQ(desc.mType, static_cast<GLenum>(GL_UNSIGNED_BYTE));
  EXPECT_EQ(desc.mFilter, static_cast<GLenum>(GL_LINEAR));
  EXPECT_EQ(desc.mWrap, static_cast<GLenum>(GL_REPEAT));
  EXPECT_FALSE(desc.mGenerateMipmaps);
  EXPECT_TRUE(desc.mLinearColour);
  EXPECT_FALSE(desc.mTranslucent);
  EXPECT_FALSE(desc.mKeep);
  EXPECT_EQ(desc.mBorderColour.r, 1.0f);
  EXPECT_EQ(desc.mBorderColour.g, 1.0f);
  EXPECT_EQ(desc.mBorderColour.b, 1.0f);
  EXPECT_EQ(desc.mBorderColour.a, 1.0f);
}

}  // namespace
}  // namespace tvk
