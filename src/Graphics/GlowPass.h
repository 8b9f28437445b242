#pragma once
#include "Graphics/WindowTargetPass.h"

namespace tvk {

// Draw order 60: blurs "GlowBuffer" horizontally into "HBlurTexture" and
// vertically into "VBlurTexture" through "GlowFBO", all at half the window
// size (each side halved, rounded down). Drawing arrives with the glow
// stage; until then it only keeps the targets.
class GlowPass : public WindowTargetPass {
 public:
  GlowPass();

 protected:
  void CreateWindowTargets() override;
};

}  // namespace tvk
