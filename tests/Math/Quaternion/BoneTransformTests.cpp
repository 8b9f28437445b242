/*
 * Checks how BoneTransform::Concatenate places a child pose in its parent's space. The child
 * offset is scaled by the parent scale, turned by the parent rotation and added to the parent
 * position, while the rotations multiply and the scales multiply. Three fixed poses with non-unit
 * scales are shared by the tests, and a chain must come out the same whichever pair is joined
 * first. ToMatrix keeps only rotation and position, so the matrix comparison uses unit scales.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "../MathTestSupport.h"
#include "Math/BoneTransform.h"

namespace tvk::test {
namespace {

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

BoneTransform Pose(mrl::Vector3f position, Quaternion rotation, float scale) {
  BoneTransform pose;
  pose.position = position;
  pose.rotation = rotation;
  pose.scale = scale;
  return pose;
}

// Each pose has a scale other than 1 and its own axis, so a composition that dropped the scale or
// swapped the operands would show in the results.
const BoneTransform kRoot = Pose({1, 0, 0}, Quaternion::CreateFromAngleAxis(kQuarterTurn, {0, 0, 1}), 2);
const BoneTransform kArm = Pose({1, 0, 0}, Quaternion::CreateFromAngleAxis(0.4f, {1, 0, 0}), 3);
const BoneTransform kHand = Pose({0, 0.5f, -1}, Quaternion::CreateFromAngleAxis(-1.1f, {0, 0.6f, 0.8f}), 0.5f);

TEST(BoneTransformTest, ParentScaleMultipliesTheChildOffsetBeforeTurningIt) {
  const BoneTransform result = BoneTransform::Concatenate(kRoot, kArm);
  // (1, 0, 0) doubled is (2, 0, 0), a quarter turn about Z makes it (0, 2, 0).
  EXPECT_TRUE(Near(result.position, {1, 2, 0}));
  EXPECT_TRUE(Near(result.rotation, Quaternion::Multiply(kRoot.rotation, kArm.rotation)));
  EXPECT_FLOAT_EQ(result.scale, 6);
}

TEST(BoneTransformTest, IdentityParentLeavesTheChild) {
  const BoneTransform result = BoneTransform::Concatenate(BoneTransform{}, kHand);
  EXPECT_TRUE(Near(result.position, kHand.position));
  EXPECT_TRUE(Near(result.rotation, kHand.rotation));
  EXPECT_FLOAT_EQ(result.scale, kHand.scale);
}

TEST(BoneTransformTest, ChainsComposeInEitherGrouping) {
  const BoneTransform left = BoneTransform::Concatenate(BoneTransform::Concatenate(kRoot, kArm), kHand);
  const BoneTransform right = BoneTransform::Concatenate(kRoot, BoneTransform::Concatenate(kArm, kHand));
  EXPECT_TRUE(Near(left.position, right.position, 1e-4f));
  EXPECT_TRUE(Near(left.rotation, right.rotation));
  EXPECT_FLOAT_EQ(left.scale, right.scale);
}

// Both scales are set to 1 because ToMatrix drops the scale; with any other scale the matrix
// product would miss the scaled child offset.
TEST(BoneTransformTest, UnscaledComposedMatrixIsTheParentMatrixAfterTheChild) {
  const BoneTransform parent = Pose(kRoot.position, kRoot.rotation, 1);
  const BoneTransform child = Pose(kHand.position, kHand.rotation, 1);
  EXPECT_TRUE(Near(BoneTransform::Concatenate(parent, child).ToMatrix(),
                   parent.ToMatrix().Concatenate(child.ToMatrix())));
}

TEST(BoneTransformTest, MatrixHoldsRotationAndPositionButNotTheScale) {
  const mrl::Matrix4 matrix = kRoot.ToMatrix();
  mrl::Matrix4 expected = kRoot.rotation.CreateMatrix();
  expected[3][0] = 1;
  EXPECT_TRUE(Near(matrix, expected));
  EXPECT_EQ(matrix[3][3], 1.0f);
  // (1, 0, 0) turned a quarter about Z is (0, 1, 0), and adding the position (1, 0, 0) gives (1,
  // 1, 0); had the scale of 2 been applied, the result would be (1, 2, 0).
  EXPECT_TRUE(Near(matrix * mrl::Vector3f{1, 0, 0}, {1, 1, 0}));
}

}  // namespace
}  // namespace tvk::test
