#pragma once
// The pose of one bone: a position, a rotation and one scale factor for all
// axes. Poses are composed parent first and turned into matrices for
// skinning.
#include "Math/Quaternion.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"

namespace tvk {

class BoneTransform {
 public:
  mrl::Vector3f position;
  Quaternion rotation;
  float scale = 1.0f;

  // The child's pose carried by the parent's: the child's offset is scaled
  // and turned by the parent, the rotations and scales compose.
  static BoneTransform Concatenate(const BoneTransform& parent, const BoneTransform& child);

  // The rotation with the position as translation; the scale is left out.
  mrl::Matrix4 ToMatrix() const;
};

}  // namespace tvk
