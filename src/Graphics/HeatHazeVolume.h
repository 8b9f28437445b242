#pragma once
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"

namespace tvk {

namespace OC {
class Transform;
}

// What the heat-haze pass draws of a heat-haze volume: a box around its
// object, either spanning half the object's "Scale" ("UseTransform") or
// "HalfDims" on each side of "Offset" in the object's space. The heat-haze
// component derives from it, joins the scene manager's mHeatHazes, keeps
// mTransform pointing at its object's Transform (null while there is none)
// and lets the scene's cull set mInView.
struct HeatHazeVolume {
  // The model matrix of the unit cube (corners at -1 and +1) that spans the
  // box; false, leaving it alone, without a Transform.
  bool GetBoxMatrix(mrl::Matrix4& model) const;

  bool mInView = false;
  bool mOn = true;
  bool mUseTransform = false;
  mrl::Vector3<float> mOffset{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mHalfDims{1.0f, 1.0f, 1.0f};
  OC::Transform* mTransform = nullptr;
};

}  // namespace tvk
