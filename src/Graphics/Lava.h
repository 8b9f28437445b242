#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 2: the lava surfaces, into the G-buffer that the static
// G-buffer pass filled.
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class Lava : public RenderPass {
 public:
  Lava();
};

}  // namespace tvk
