#include "Graphics/HeatHazeVolume.h"

#include "ObjectComponents/Transform.h"

namespace tvk {

namespace {

// The rotation of a quaternion as stored (w, x, y, z), not normalised.
mrl::Matrix4 RotationOf(const Quaternion& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  return mrl::Matrix4(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0,  //
                      2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 0,  //
                      2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0,  //
                      0, 0, 0, 1);
}

}  // namespace

bool HeatHazeVolume::GetBoxMatrix(mrl::Matrix4& model) const {
  if (!mTransform) return false;
  if (mUseTransform) {
    model = mrl::Matrix4::Translation(mTransform->mPosition)
                .Concatenate(RotationOf(mTransform->mOrientation))
                .Concatenate(mrl::Matrix4::Scaling(mTransform->mScale * 0.5f));
    return true;
  }
  const mrl::Matrix4 local(mHalfDims.x, 0, 0, mOffset.x, 0, mHalfDims.y, 0, mOffset.y, 0, 0, mHalfDims.z, mOffset.z,
                           0, 0, 0, 1);
  model = mTransform->GetWorldMatrix().Concatenate(local);
  return true;
}

}  // namespace tvk
