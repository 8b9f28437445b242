#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 110: copies the composed image to the window's frame buffer and
// distorts it inside the heat-haze volumes in view.
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class HeatHazePass : public RenderPass {
 public:
  HeatHazePass();
};

}  // namespace tvk
