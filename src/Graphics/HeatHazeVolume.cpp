#include "Graphics/HeatHazeVolume.h"

#include "ObjectComponents/Transform.h"

namespace tvk {

// The unit cube is first fitted to the box in the object's space (halved,
// since the cube spans 2 on each axis), then placed by the object's world
// matrix.
bool HeatHazeVolume::GetBoxMatrix(mrl::Matrix4& model) const {
  if (!mTransform) return false;
  const mrl::Matrix4 local = mUseTransform ? mrl::Matrix4::Scaling(0.5f)
                                           : mrl::Matrix4(mHalfDims.x, 0, 0, mOffset.x, 0, mHalfDims.y, 0, mOffset.y,
                                                          0, 0, mHalfDims.z, mOffset.z, 0, 0, 0, 1);
  model = mTransform->GetWorldMatrix().Concatenate(local);
  return true;
}

}  // namespace tvk
