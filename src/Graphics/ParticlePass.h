#pragma once
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 70: lets the particle-effects manager draw every effect into
// "SceneTexture", depth-tested against the scene.
// Its drawing arrives with its own renderer stage; until then it is
// registered, resized and reloaded like every pass and draws nothing.
class ParticlePass : public RenderPass {
 public:
  ParticlePass();
};

}  // namespace tvk
