#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 50: the models whose alpha is below 1, blended over
// "SceneTexture" and lit from "LightBuffer".
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class TranslucentPass : public RenderPass {
 public:
  TranslucentPass();
};

}  // namespace tvk
