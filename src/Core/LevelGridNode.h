#pragma once
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

// One cell of the level grid as the path finder sees it: its index, its
// centre on the ground (height 0), its column and its row.
struct LevelGridNode {
  mrl::Uint32 mIndex = 0;
  mrl::Vector3<float> mCentre;
  mrl::Uint32 mColumn = 0;
  mrl::Uint32 mRow = 0;
};

}  // namespace tvk
