#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 40: projects the textures of the projective-texture components
// onto the lit scene in "SceneTexture", marking their volumes in the
// stencil of the G-buffer's depth-stencil buffer.
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class ProjTexturePass : public RenderPass {
 public:
  ProjTexturePass();
};

}  // namespace tvk
