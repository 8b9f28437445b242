#pragma once
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 30: combines the G-buffer and "LightBuffer" into "SceneTexture",
// drawn through "ScreenSize_Ubyte_FBO"; the passes up to the particles draw
// over it. Drawing arrives with the composite stage; until then it only
// keeps the target.
class CompositePass : public WindowTargetPass {
 public:
  CompositePass();

 protected:
  void CreateWindowTargets() override;
};

}  // namespace tvk
