#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 100: composes the finished image from the scene, the blurred
// glow and the ghost overlay into "DiffuseSpecBuffer".
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class FinalPass : public RenderPass {
 public:
  FinalPass();
};

}  // namespace tvk
