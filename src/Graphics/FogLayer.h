#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 51: a drifting ground fog over the lit scene, hidden by nearer
// geometry through the G-buffer's depth. Script class "FogLayer".
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class FogLayer : public RenderPass {
 public:
  FogLayer();
};

}  // namespace tvk
