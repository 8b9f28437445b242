#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 70: lets the particle-effects manager draw every effect into
// "SceneTexture" (through "ScreenSize_Ubyte_FBO"), depth-tested against the
// G-buffer's depth, which it attaches to that frame buffer and leaves there.
// Without the manager it does nothing; without one of the three targets, or
// without the particle program while there are effects, it logs that once
// and draws nothing.
class ParticlePass : public RenderPass {
 public:
  ParticlePass();

  void Draw(const mrl::GameTime& gameTime) override;

 private:
  PassRequirements mRequirements{"ParticlePass"};
};

}  // namespace tvk
