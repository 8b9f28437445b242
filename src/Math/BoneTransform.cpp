/*
 * Composes bone poses parent first and turns a pose into a rotation matrix with its position
 * written into row 3.
 */
#include "Math/BoneTransform.h"

namespace tvk {

BoneTransform BoneTransform::Concatenate(const BoneTransform& parent, const BoneTransform& child) {
  BoneTransform result;
  result.position = parent.position + parent.rotation.Rotate(child.position * parent.scale);
  result.rotation = Quaternion::Multiply(parent.rotation, child.rotation);
  result.scale = parent.scale * child.scale;
  return result;
}

mrl::Matrix4 BoneTransform::ToMatrix() const {
  mrl::Matrix4 matrix = rotation.CreateMatrix();
  // Row 3 carries the translation, the row that Frustum::Update reads as a position.
  matrix[3][0] = position.x;
  matrix[3][1] = position.y;
  matrix[3][2] = position.z;
  return matrix;
}

}  // namespace tvk
