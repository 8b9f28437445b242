#pragma once
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 5: silhouettes of the units into "GhostObjectTexture". It also
// makes "ScreenSize_Ubyte_FBO", the frame buffer through which the composite
// and later passes draw; it has no depth buffer of its own (passes attach
// the G-buffer's). Drawing arrives with the ghost stage; until then it only
// keeps the targets.
class GhostObjectPass : public WindowTargetPass {
 public:
  GhostObjectPass();

 protected:
  void CreateWindowTargets() override;
};

}  // namespace tvk
