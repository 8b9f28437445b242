#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 10: the dynamic models into the G-buffer targets of the static
// pass ("GBuffer_FBO"), over the depth of the static scene.
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class GBufferPassDynamic : public RenderPass {
 public:
  GBufferPassDynamic();
};

}  // namespace tvk
