#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 300, created disabled: the last pass of the frame. While a
// script enables it, it blends a full-screen flash of the given intensity
// over the finished image. Script class "ScreenFlash" (variable
// "intensity"). Drawing arrives with the flash stage; until then it keeps
// its intensity and draws nothing.
class ScreenFlash : public RenderPass {
 public:
  ScreenFlash();

  // The flash shader's "uMultiplier"; kept while the pass is disabled.
  float mIntensity = 1.0f;
};

}  // namespace tvk
