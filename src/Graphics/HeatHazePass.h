#pragma once
#include "Graphics/PassRequirements.h"
#include "Graphics/RenderPass.h"

namespace tvk {

// Draw order 110: brings the composed image ("DiffuseSpecBuffer", where the
// final pass leaves it) to the window's frame buffer with "TexturedQuad".
// The distortion inside heat-haze volumes comes with their component; until
// then the pass only copies.
class HeatHazePass : public RenderPass {
 public:
  HeatHazePass();

  void Initialise() override;
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;
  // Looks the new "DiffuseSpecBuffer" up (the G-buffer pass has rebuilt it).
  void OnResize(mrl::Uint32 width, mrl::Uint32 height) override;
  // Obtains "TexturedQuad" and registers "uDiffuse".
  void LoadShaders() override;

 private:
  Texture* mSceneTexture = nullptr;
  ShaderProgram* mCopyProgram = nullptr;
  PassRequirements mRequirements{"HeatHazePass"};
};

}  // namespace tvk
